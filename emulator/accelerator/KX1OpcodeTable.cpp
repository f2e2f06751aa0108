// The accelerator's opcode table: four rows of 256 handlers, one per width mode (row 0: 8-bit A,
// 16-bit index; 1: both 16-bit; 2: both 8-bit; 3: 16-bit A, 8-bit index). The handlers live in
// instructions/, one file per instruction family; every slot holds its instruction.

#include "emulator/accelerator/KX1Step.h"

namespace KMRD {

#define KMRD_KX1_ROW0(op) &KX1_CPU65816<KX1Core>::do##op<0>,
#define KMRD_KX1_ROW1(op) &KX1_CPU65816<KX1Core>::do##op<1>,
#define KMRD_KX1_ROW2(op) &KX1_CPU65816<KX1Core>::do##op<2>,
#define KMRD_KX1_ROW3(op) &KX1_CPU65816<KX1Core>::do##op<3>,

const KX1OpcodeHandler g_kx1OpcodeHandlers[1024] = {
    KMRD_FOR_EACH_OPCODE(KMRD_KX1_ROW0) KMRD_FOR_EACH_OPCODE(KMRD_KX1_ROW1)
    KMRD_FOR_EACH_OPCODE(KMRD_KX1_ROW2) KMRD_FOR_EACH_OPCODE(KMRD_KX1_ROW3)
};

#undef KMRD_KX1_ROW0
#undef KMRD_KX1_ROW1
#undef KMRD_KX1_ROW2
#undef KMRD_KX1_ROW3

}  // namespace KMRD
