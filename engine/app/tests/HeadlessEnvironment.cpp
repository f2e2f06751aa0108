// Headless defaults for the engine's tests, set before any test runs unless the environment already
// chose: the variables of scripts/env.sh (SDL without display or sound card, Mesa's software renderer
// giving a true ES 2.0 context, ALSA's null device as the sound engine's default output).
#include "base/tests/ProgramRunner.h"

namespace {

struct HeadlessEnvironment {
    HeadlessEnvironment() { zund::testing::useHeadlessEnvironment(); }
} s_headlessEnvironment;

} // namespace
