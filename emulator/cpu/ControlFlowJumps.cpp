// Jumps, subroutine calls and returns: JMP, JML, JSR, JSL, RTS, RTL and RTI.
//
// The program word is PC in bits 0-15, PBR in bits 16-23 and a carry byte above, so an operand
// fetch that runs past $xx:FFFF carries into the bank. JMP a puts such a carry back; JSR does not.

#include "emulator/cpu/FlagsResult.h"
#include "emulator/cpu/StackTransferHost.h"
#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

using Cpu = CPU65816<System>;

// Bits 16-31 (bank and carry byte) of the program word with a new 16-bit PC.
inline uint32_t withPc(uint32_t word, uint16_t pc) { return (word & 0xFFFF0000u) | pc; }

// After a two-byte operand fetch that left PC at $0000, step the bank field back by one.
inline uint32_t bankPutBack(uint32_t word) {
    if ((word & 0xFFFF) == 0) return (((word >> 16) - 1) & 0xFFFF) << 16;
    return word;
}

// The 16-bit pointer of the (a,x) modes: at (operand + X) in the bank of the advanced word,
// charged at its page, high byte latched.
inline uint16_t indexedIndirectPointer(Cpu& cpu, uint16_t operand) {
    System& sys = cpu.system();
    const uint32_t address = (cpu.programCounter & 0x00FF0000u) | uint16_t(operand + cpu.x);
    cpu.cycles += 2 * sys.accessTime(address);
    const uint16_t pointer = sys.read16(address);
    cpu.openBus = uint8_t(pointer >> 8);
    return pointer;
}

}  // namespace

void CPU65816<System>::do4C() {  // JMP a
    const uint16_t target = fetch16();
    programCounter = withPc(bankPutBack(programCounter), target);
}

void CPU65816<System>::do6C() {  // JMP (a): pointer in bank 0, not latched
    System& sys = system();
    const uint16_t operand = fetch16Latch();
    cycles += 2 * sys.accessTime(operand);
    const uint16_t pointer = sys.read16(operand);
    programCounter = withPc(bankPutBack(programCounter), pointer);
}

void CPU65816<System>::do7C() {  // JMP (a,x)
    const uint16_t operand = fetch16();
    const uint16_t pointer = indexedIndirectPointer(*this, operand);
    programCounter = withPc(bankPutBack(programCounter), pointer);
    cycles += internalCycle;
}

void CPU65816<System>::do5C() {  // JML al
    programCounter = fetch24();
}

void CPU65816<System>::doDC() {  // JML [a]: the three pointer bytes wrap inside bank 0
    System& sys = system();
    const uint16_t operand = fetch16Latch();
    cycles += 3 * sys.accessTime(operand);
    const uint32_t b0 = sys.read8(0, operand);
    const uint32_t b1 = sys.read8(0, uint16_t(operand + 1));
    const uint32_t b2 = sys.read8(0, uint16_t(operand + 2));
    programCounter = b0 | b1 << 8 | b2 << 16;
}

void CPU65816<System>::do20() {  // JSR a: pushes the address of its last operand byte
    System& sys = system();
    const uint32_t pc = programCounter;
    if (const uint8_t* operand = hostWord(sys, pc)) [[likely]] {
        const uint16_t target = uint16_t(operand[0] | operand[1] << 8);
        int32_t charge = 2 * sys.accessTime(pc) + internalCycle;
        if (pushWordHost(*this, uint16_t(pc + 1), charge)) [[likely]] {
            programCounter = withPc(pc + 2, target);
            cycles += charge;
            return;
        }
    }
    const uint16_t target = fetch16();
    const uint32_t advanced = programCounter;
    push16(uint16_t(advanced - 1));
    programCounter = withPc(advanced, target);
    cycles += internalCycle;
}

void CPU65816<System>::doFC() {  // JSR (a,x): the pointer is read before the pushes
    const uint16_t operand = fetch16();
    const uint16_t pointer = indexedIndirectPointer(*this, operand);
    const uint32_t advanced = programCounter;
    push16(uint16_t(advanced - 1));
    programCounter = withPc(advanced, pointer);
    cycles += internalCycle;
}

void CPU65816<System>::do22() {  // JSL al
    const uint32_t before = programCounter;
    const uint32_t target = fetch24();
    push24(before + 2);
    programCounter = target;
    cycles += internalCycle;
}

// RTS steps the word back onto its opcode first, so a return keeps the bank of the RTS even when
// the opcode fetch carried past $FFFF. Also called directly by per-title hooks.
void CPU65816<System>::returnFromSubroutine() {
    const uint32_t word = programCounter - 1;
    uint16_t address;
    int32_t charge = 3 * internalCycle;
    if (pullWordHost(*this, address, charge)) [[likely]] {
        programCounter = withPc(word, uint16_t(address + 1));
        cycles += charge;
        return;
    }
    address = pull16();
    programCounter = withPc(word, uint16_t(address + 1));
    cycles += 3 * internalCycle;
}

void CPU65816<System>::do60() { returnFromSubroutine(); }  // RTS

void CPU65816<System>::do6B() {  // RTL
    const uint32_t address = pull24();
    programCounter = (address & 0x00FF0000u) | uint16_t(address + 1);
    cycles += 2 * internalCycle;
}

void CPU65816<System>::do40() {  // RTI: three bytes in emulation mode, four with the bank in native
    setP(pull8());
    stackToPageOne(*this);
    const uint32_t word = programCounter - 1;
    const uint16_t pc = pull16();
    if (flagE) {
        programCounter = withPc(word, pc);
        x &= 0xFF;
        y &= 0xFF;
    } else {
        const uint8_t bank = pull8();
        programCounter = uint32_t(bank) << 16 | pc;
        if (flagX) {
            x &= 0xFF;
            y &= 0xFF;
        }
    }
    cycles += 2 * internalCycle;
}

}  // namespace KMRD
