// Conditional branches, BRA and BRL (the operations are in ControlFlowBranches.h). BNE, BEQ and BRA
// are their default bodies (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

void CPU65816<System>::do10() { branches::conditionalBranch(*this, flagN == 0); }  // BPL
void CPU65816<System>::do30() { branches::conditionalBranch(*this, flagN != 0); }  // BMI
void CPU65816<System>::do50() { branches::conditionalBranch(*this, flagV == 0); }  // BVC
void CPU65816<System>::do70() { branches::conditionalBranch(*this, flagV != 0); }  // BVS
void CPU65816<System>::do90() { branches::conditionalBranch(*this, flagC == 0); }  // BCC
void CPU65816<System>::doB0() { branches::conditionalBranch(*this, flagC != 0); }  // BCS
void CPU65816<System>::doD0() { defaultBody<0xD0>(*this); }  // BNE
void CPU65816<System>::doF0() { defaultBody<0xF0>(*this); }  // BEQ

void CPU65816<System>::do80() { defaultBody<0x80>(*this); }  // BRA

void CPU65816<System>::do82() {  // BRL: the internal operation is charged before the operand
    cycles += internalCycle;
    const uint16_t displacement = fetch16();
    const uint32_t advanced = programCounter;
    programCounter = branches::branchTarget(advanced, uint16_t(advanced + displacement));
}

}  // namespace KMRD
