#pragma once
// Jumps, subroutine calls and returns, shared by their default handlers (ControlFlowJumps.cpp) and
// the per-title bodies (DefaultBodies.h).
//
// The program word is PC in bits 0-15, PBR in bits 16-23 and a carry byte above, so an operand
// fetch that runs past $xx:FFFF carries into the bank. JMP a puts such a carry back; JSR does not.

#include <cstdint>

#include "emulator/cpu/FlagsResult.h"
#include "emulator/cpu/StackTransferHost.h"
#include "emulator/cpu/System.h"

namespace KMRD::jumps {

// Bits 16-31 (bank and carry byte) of the program word with a new 16-bit PC.
inline uint32_t withPc(uint32_t word, uint16_t pc) { return (word & 0xFFFF0000u) | pc; }

// After a two-byte operand fetch that left PC at $0000, step the bank field back by one.
inline uint32_t bankPutBack(uint32_t word) {
    if ((word & 0xFFFF) == 0) return (((word >> 16) - 1) & 0xFFFF) << 16;
    return word;
}

// The 16-bit pointer of the (a,x) modes: at (operand + X) in the bank of the advanced word,
// charged at its page, high byte latched.
inline uint16_t indexedIndirectPointer(CPU& cpu, uint16_t operand) {
    System& sys = cpu.system();
    const uint32_t address = (cpu.programCounter & 0x00FF0000u) | uint16_t(operand + cpu.x);
    cpu.cycles += 2 * sys.accessTime(address);
    const uint16_t pointer = sys.read16(address);
    cpu.openBus = uint8_t(pointer >> 8);
    return pointer;
}

// JMP a
inline void jumpAbsolute(CPU& cpu) {
    const uint16_t target = cpu.fetch16();
    cpu.programCounter = withPc(bankPutBack(cpu.programCounter), target);
}

// JML al
inline void jumpLong(CPU& cpu) { cpu.programCounter = cpu.fetch24(); }

// JML [a]: the three pointer bytes wrap inside bank 0.
inline void jumpIndirectLong(CPU& cpu) {
    System& sys = cpu.system();
    const uint16_t operand = cpu.fetch16Latch();
    cpu.cycles += 3 * sys.accessTime(operand);
    const uint32_t b0 = sys.read8(0, operand);
    const uint32_t b1 = sys.read8(0, uint16_t(operand + 1));
    const uint32_t b2 = sys.read8(0, uint16_t(operand + 2));
    cpu.programCounter = b0 | b1 << 8 | b2 << 16;
}

// JSR a: pushes the address of its last operand byte.
inline void jumpToSubroutine(CPU& cpu) {
    System& sys = cpu.system();
    const uint32_t pc = cpu.programCounter;
    if (const uint8_t* operand = hostWord(sys, pc)) [[likely]] {
        const uint16_t target = uint16_t(operand[0] | operand[1] << 8);
        int32_t charge = 2 * sys.accessTime(pc) + CPU::internalCycle;
        if (pushWordHost(cpu, uint16_t(pc + 1), charge)) [[likely]] {
            cpu.programCounter = withPc(pc + 2, target);
            cpu.cycles += charge;
            return;
        }
    }
    const uint16_t target = cpu.fetch16();
    const uint32_t advanced = cpu.programCounter;
    cpu.push16(uint16_t(advanced - 1));
    cpu.programCounter = withPc(advanced, target);
    cpu.cycles += CPU::internalCycle;
}

// JSR (a,x): the pointer is read before the pushes.
inline void jumpToSubroutineIndexedIndirect(CPU& cpu) {
    const uint16_t operand = cpu.fetch16();
    const uint16_t pointer = indexedIndirectPointer(cpu, operand);
    const uint32_t advanced = cpu.programCounter;
    cpu.push16(uint16_t(advanced - 1));
    cpu.programCounter = withPc(advanced, pointer);
    cpu.cycles += CPU::internalCycle;
}

// JSL al
inline void jumpToSubroutineLong(CPU& cpu) {
    const uint32_t before = cpu.programCounter;
    const uint32_t target = cpu.fetch24();
    cpu.push24(before + 2);
    cpu.programCounter = target;
    cpu.cycles += CPU::internalCycle;
}

// RTS steps the word back onto its opcode first, so a return keeps the bank of the RTS even when
// the opcode fetch carried past $FFFF.
inline void returnFromSubroutine(CPU& cpu) {
    const uint32_t word = cpu.programCounter - 1;
    uint16_t address;
    int32_t charge = 3 * CPU::internalCycle;
    if (pullWordHost(cpu, address, charge)) [[likely]] {
        cpu.programCounter = withPc(word, uint16_t(address + 1));
        cpu.cycles += charge;
        return;
    }
    address = cpu.pull16();
    cpu.programCounter = withPc(word, uint16_t(address + 1));
    cpu.cycles += 3 * CPU::internalCycle;
}

// RTL
inline void returnFromSubroutineLong(CPU& cpu) {
    const uint32_t address = cpu.pull24();
    cpu.programCounter = (address & 0x00FF0000u) | uint16_t(address + 1);
    cpu.cycles += 2 * CPU::internalCycle;
}

// RTI: three bytes in emulation mode, four with the bank in native mode.
inline void returnFromInterrupt(CPU& cpu) {
    cpu.setP(cpu.pull8());
    stackToPageOne(cpu);
    const uint32_t word = cpu.programCounter - 1;
    const uint16_t pc = cpu.pull16();
    if (cpu.flagE) {
        cpu.programCounter = withPc(word, pc);
        cpu.x &= 0xFF;
        cpu.y &= 0xFF;
    } else {
        const uint8_t bank = cpu.pull8();
        cpu.programCounter = uint32_t(bank) << 16 | pc;
        if (cpu.flagX) {
            cpu.x &= 0xFF;
            cpu.y &= 0xFF;
        }
    }
    cpu.cycles += 2 * CPU::internalCycle;
}

}  // namespace KMRD::jumps
