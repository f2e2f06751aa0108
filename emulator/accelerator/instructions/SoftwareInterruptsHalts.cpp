// Software interrupts and halts: BRK, COP, RTI, WAI, STP and WDM.

#include "emulator/accelerator/KX1Instructions.h"

namespace KMRD {

KMRD_KX1_PLACEHOLDER(00)
KMRD_KX1_PLACEHOLDER(02)
KMRD_KX1_PLACEHOLDER(40)
KMRD_KX1_PLACEHOLDER(CB)
KMRD_KX1_PLACEHOLDER(DB)
KMRD_KX1_PLACEHOLDER(42)

}  // namespace KMRD
