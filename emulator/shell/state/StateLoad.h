#pragma once
// What follows every state load: the machine's derived state is rebuilt from what was loaded, and
// the pad registers go back to the controller.

#include <cstdint>

namespace KMRD {
struct System;
}

namespace stateload {

// The pad registers: with `direct` the last $4016, $4200 and $4201 values to the controller of the
// emulator object as they stand; otherwise three bus writes: $4016 its last value, $4200 rebuilt
// from the NMI, timer-IRQ and pad-read enables, $4201 the I/O port byte.
void restorePadRegisters(KMRD::System& system, bool direct);

// The audio output ring's read index after a load: an odd index moves to the next even position
// (wrapping at 32,768), between full barriers.
void stepAudioReadIndex(uint16_t& index);

// The rebuild after a load (`quickSave`: from a QuickSave; `padDirect`: the stream held the pad
// registers): the picture unit's caches, frame ring and colour copies, the audio read index, the pads, the DSP's positions.
void afterStateLoad(KMRD::System& system, bool quickSave, bool padDirect);

} // namespace stateload
