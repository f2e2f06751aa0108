// Headless defaults for the engine's tests, set before any test runs unless the environment already
// chose: SDL without display or sound card, Mesa's software renderer giving a true ES 2.0 context, ALSA's
// null device as the sound engine's default output.
#include <climits>
#include <cstdlib>
#include <string>

namespace {

struct HeadlessEnvironment {
    HeadlessEnvironment() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("EGL_PLATFORM", "surfaceless", 0);
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
        char nullConfig[PATH_MAX];
        if (realpath(DWEN_ALSA_NULL_CONFIG, nullConfig) != nullptr) {
            setenv("ALSA_CONFIG_PATH", (std::string("/usr/share/alsa/alsa.conf:") + nullConfig).c_str(), 0);
        }
    }
} s_headlessEnvironment;

} // namespace
