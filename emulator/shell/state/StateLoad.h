#pragma once
// What follows every state load: the machine's derived state is rebuilt from what was loaded, and
// the pad registers go back to the controller.

namespace KMRD {
struct System;
}

namespace stateload {

// The last $4016, $4200 and $4201 values: with `direct` to the controller of the emulator object
// as they stand; otherwise written again through the bus (which also splits $4200 into its enables).
void restorePadRegisters(KMRD::System& system, bool direct);

// The rebuild after a load (`quickSave`: from a QuickSave; `padDirect`: the stream held the pad
// registers): the picture unit's caches, frame ring and colour copies, the DSP's positions, the pads.
void afterStateLoad(KMRD::System& system, bool quickSave, bool padDirect);

} // namespace stateload
