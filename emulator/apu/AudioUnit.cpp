// Pointers inside the audio unit, set once when the console record is allocated.
#include <cstdint>

#include "emulator/apu/AudioUnit.h"

namespace KMRD {

void AudioUnit::bindPointers() {
    dsp.self = &dsp;
    dsp.ram = cpu.ram;
    // First 32-byte boundary inside the storage; the slack leaves room for all 32,768 samples.
    const uintptr_t storage = reinterpret_cast<uintptr_t>(dsp.ringStorage);
    dsp.ring = reinterpret_cast<int16_t*>((storage + 31) & ~static_cast<uintptr_t>(31));
    dsp.echoStart = dsp.echoPos = dsp.echoEnd = cpu.ram;
    for (DspVoice& voice : dsp.voices) {
        voice.mixDest = dsp.mainMix;
    }
    dsp.sampleClock = 0;
    dsp.queueHead = 0;
    dsp.queueTail = 0;
}

}  // namespace KMRD
