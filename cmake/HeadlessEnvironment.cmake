# CONSOLE_HEADLESS_ENVIRONMENT: the ENVIRONMENT of tests that run the console's programs, the variables of
# scripts/env.sh that they need: SDL without display or sound card, Mesa's software renderer giving a true
# ES 2.0 context, and ALSA's null device. The null device's file is ALSA's whole configuration: after
# ALSA's own alsa.conf, the system's and the person's ALSA files would name their default device again.
set(CONSOLE_HEADLESS_ENVIRONMENT
  "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;EGL_PLATFORM=surfaceless;MESA_GLES_VERSION_OVERRIDE=2.0;ALSA_CONFIG_PATH=${CMAKE_SOURCE_DIR}/scripts/alsa-null.conf")
