#pragma once
// The block moves MVN and MVP, shared by their default handlers (BlockMove.cpp) and the per-title
// bodies (DefaultBodies.h). One execution moves one byte; until A has counted down past zero the
// move sets PC back onto its own opcode, so interrupts and the rest of the machine run between
// bytes and A, X, Y and DBR alone carry the progress.

#include <cstdint>

#include "emulator/cpu/StackTransferHost.h"
#include "emulator/cpu/System.h"

namespace KMRD::blockmove {

// Steps X and Y (their values before the move given), counts A down and returns the program word:
// past the instruction when the move is done, else back on the block-move opcode.
template <int Step>
inline uint32_t stepRegisters(CPU& cpu, uint32_t word, bool index8, uint16_t x, uint16_t y) {
    if (index8) {
        cpu.x = uint16_t((x & 0xFF00) | uint8_t(x + Step));
        cpu.y = uint16_t((y & 0xFF00) | uint8_t(y + Step));
    } else {
        cpu.x = uint16_t(x + Step);
        cpu.y = uint16_t(y + Step);
    }
    cpu.a = uint16_t(cpu.a - 1);  // always a 16-bit count
    if (cpu.a != 0xFFFF) word = (word & 0xFFFF0000u) | uint16_t(word - 3);
    return word;
}

// Any page kind: each access through the bus and charged on its own.
template <int Step>
[[gnu::noinline]] inline void blockMoveGeneral(CPU& cpu) {
    System& sys = cpu.system();
    uint32_t word = cpu.programCounter;
    const bool index8 = cpu.indexIs8();
    const uint16_t sourceOffset = index8 ? uint16_t(cpu.x & 0xFF) : cpu.x;
    const uint16_t destinationOffset = index8 ? uint16_t(cpu.y & 0xFF) : cpu.y;

    cpu.cycles += sys.accessTime(word);
    cpu.dbr = sys.read8(uint8_t(word >> 16), uint16_t(word));
    word += 1;
    cpu.cycles += sys.accessTime(word);
    const uint8_t sourceBank = sys.read8(uint8_t(word >> 16), uint16_t(word));
    cpu.openBus = sourceBank;
    word += 1;

    cpu.cycles += sys.accessTime(uint32_t(sourceBank) << 16 | sourceOffset);
    const uint8_t value = sys.read8(sourceBank, sourceOffset);
    sys.write8(cpu.dbr, destinationOffset, value);

    cpu.cycles += 2 * CPU::internalCycle;
    cpu.programCounter = stepRegisters<Step>(cpu, word, index8, cpu.x, cpu.y);
}

// Host pages for both operands, the source and the destination: one charge for the whole byte,
// equal to the sum blockMoveGeneral adds (no I/O register sees the order). Host blocks never
// overlap the registers, so X and Y are read once before the copy.
template <int Step>
[[gnu::always_inline]] inline void blockMove(CPU& cpu) {
    System& sys = cpu.system();
    const uint32_t word = cpu.programCounter;
    const bool index8 = cpu.indexIs8();
    const uint16_t x = cpu.x, y = cpu.y;
    const uint16_t sourceOffset = index8 ? uint16_t(x & 0xFF) : x;
    const uint16_t destinationOffset = index8 ? uint16_t(y & 0xFF) : y;
    const uint8_t* operands = hostWord(sys, word);
    if (!operands) [[unlikely]] {
        blockMoveGeneral<Step>(cpu);
        return;
    }
    const uint8_t destinationBank = operands[0];
    const uint8_t sourceBank = operands[1];
    const uint32_t sourceIndex = pageIndex(sourceBank, sourceOffset);
    const uint32_t destinationIndex = pageIndex(destinationBank, destinationOffset);
    const uintptr_t source = sys.pages.read[sourceIndex];
    const uintptr_t destination = sys.pages.write[destinationIndex];
    if (!isHostEntry(source) || !isHostEntry(destination)) [[unlikely]] {
        blockMoveGeneral<Step>(cpu);
        return;
    }
    hostBlock(destination)[destinationOffset & 0xFFF] = hostBlock(source)[sourceOffset & 0xFFF];
    cpu.dbr = destinationBank;
    cpu.openBus = sourceBank;
    int32_t charge = 2 * sys.accessTime(word) + sys.pages.accessTime[sourceIndex] + 2 * CPU::internalCycle;
    if (!sys.dmaActive) charge += sys.pages.accessTime[destinationIndex];
    cpu.cycles += charge;
    cpu.programCounter = stepRegisters<Step>(cpu, word + 2, index8, x, y);
}

}  // namespace KMRD::blockmove
