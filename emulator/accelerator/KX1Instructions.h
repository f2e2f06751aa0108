#pragma once
// What an instruction family's file needs to define its opcode handlers. Each opcode's
// doXX<Row> is defined in exactly one file of instructions/, once for all four width-mode rows,
// and instantiated there for the opcode table:
//
//     template <unsigned Row>
//     void KX1_CPU65816<KX1Core>::doA9(KX1& kx1) { ... rowHasWideA(Row) ... }
//     KMRD_KX1_ROWS(A9)
//
// A family held as a member table (one row per opcode, with its opcode in `opcode`) finds a handler's row with
// familyMember at compile time.

#include <cstddef>
#include <cstdint>

#include "emulator/accelerator/KX1.h"

// The four width-mode rows of an opcode's handler, for the table in KX1OpcodeTable.cpp.
#define KMRD_KX1_ROWS(op)                                          \
    template void KX1_CPU65816<KX1Core>::do##op<0>(KX1& kx1);      \
    template void KX1_CPU65816<KX1Core>::do##op<1>(KX1& kx1);      \
    template void KX1_CPU65816<KX1Core>::do##op<2>(KX1& kx1);      \
    template void KX1_CPU65816<KX1Core>::do##op<3>(KX1& kx1);

namespace KMRD {

// The row of `opcode` in a family's member table; an opcode the table lacks does not compile.
template <class Member, size_t N>
consteval Member familyMember(const Member (&members)[N], uint8_t opcode) {
    for (const Member& m : members)
        if (m.opcode == opcode) return m;
    throw "the opcode is not a member of this family";
}

}  // namespace KMRD
