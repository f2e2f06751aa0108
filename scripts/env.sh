# Headless test environment: SDL without display or sound card, Mesa's software GLES2, ALSA's null device.
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
export SDL_RENDER_DRIVER=opengles2
export EGL_PLATFORM=surfaceless
export MESA_GLES_VERSION_OVERRIDE=2.0
export LIBGL_ALWAYS_SOFTWARE=1
export LP_NUM_THREADS=1
# The null device's file alone: after ALSA's own alsa.conf, the system's and the person's ALSA files would
# name their default device again (a card that is not there, a device that never answers).
export ALSA_CONFIG_PATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/alsa-null.conf"
