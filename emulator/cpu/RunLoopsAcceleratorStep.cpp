// The accelerator's one-instruction step as an operation of its CPU. The run loops use the inline
// form (RunLoops.h); both are the same code.

#include "emulator/cpu/RunLoops.h"

namespace KMRD {

void KX1_CPU65816<KX1Core>::step(KX1& kx1) { runloop::stepAccelerator(kx1); }

}  // namespace KMRD
