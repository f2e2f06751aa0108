// Block moves and NOP.

#include "emulator/accelerator/KX1Instructions.h"

namespace KMRD {

KMRD_KX1_PLACEHOLDER(44)
KMRD_KX1_PLACEHOLDER(54)
KMRD_KX1_PLACEHOLDER(EA)

}  // namespace KMRD
