// The reset command: the console's reset button. The audio device is paused while power-on
// rebuilds the sound unit, so the audio callback never sees a half-reset ring.

#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/KMRDEmu.h"

namespace KMRD {

namespace {
constexpr uint32_t kBlankFramesAfterReset = 5;
}

void System::reset() {
    AudioOutput::pauseForReset();
    if (KMRDEmuCore::s_system) KMRDEmuCore::s_system->powerOn();
    AudioOutput::resumeAfterReset();
    if (KMRDEmuCore::s_instance) KMRDEmuCore::s_instance->blankFrames = kBlankFramesAfterReset;
}

}  // namespace KMRD
