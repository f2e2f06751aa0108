// A sound CPU whose every instruction costs two sound cycles and only counts itself. It replaces
// the sound unit's two dispatch tables (and with them its instruction set) in the frame tests and
// the frame benchmark; reset, memory, timers and the DSP stay the unit's own.

#include "emulator/apu/SoundCPU.h"
#include "emulator/stubs/StandIns.h"

namespace KMRD {

namespace {

// Adds no data to SoundCPU: its handler is called on the sound CPU itself.
struct TwoCycleSoundCpu : SoundCPU {
    void instruction() {
        cycles += standins::kSoundInstructionCycles * SoundCPU::s_cycleCost;
        ++standins::g_soundInstructions;
    }
};

const SoundCPU::OpcodeHandler kTwoCycles = static_cast<SoundCPU::OpcodeHandler>(&TwoCycleSoundCpu::instruction);

}  // namespace

#define KMRD_STANDIN_8 kTwoCycles, kTwoCycles, kTwoCycles, kTwoCycles, kTwoCycles, kTwoCycles, kTwoCycles, kTwoCycles,
#define KMRD_STANDIN_64 KMRD_STANDIN_8 KMRD_STANDIN_8 KMRD_STANDIN_8 KMRD_STANDIN_8 \
                        KMRD_STANDIN_8 KMRD_STANDIN_8 KMRD_STANDIN_8 KMRD_STANDIN_8
#define KMRD_STANDIN_256 KMRD_STANDIN_64 KMRD_STANDIN_64 KMRD_STANDIN_64 KMRD_STANDIN_64
const SoundCPU::OpcodeHandler SoundCPU::s_opcodeDispatch[256] = {KMRD_STANDIN_256};
const SoundCPU::OpcodeHandler SoundCPU::s_opcodeDispatch2[256] = {KMRD_STANDIN_256};
#undef KMRD_STANDIN_256
#undef KMRD_STANDIN_64
#undef KMRD_STANDIN_8

}  // namespace KMRD
