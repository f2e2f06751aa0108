// Block moves MVN and MVP. One execution moves one byte; until A has counted down past zero the
// handler sets PC back onto its own opcode, so interrupts and the rest of the machine run between
// bytes and A, X, Y and DBR alone carry the progress.

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

using Cpu = CPU65816<System>;

template <int Step>
inline void blockMove(Cpu& cpu) {
    System& sys = cpu.system();
    uint32_t word = cpu.programCounter;
    cpu.cycles += sys.accessTime(word);
    cpu.dbr = sys.read8(uint8_t(word >> 16), uint16_t(word));
    word += 1;
    cpu.cycles += sys.accessTime(word);
    const uint8_t sourceBank = sys.read8(uint8_t(word >> 16), uint16_t(word));
    cpu.openBus = sourceBank;
    word += 1;

    const bool index8 = cpu.indexIs8();
    const uint16_t sourceOffset = index8 ? uint16_t(cpu.x & 0xFF) : cpu.x;
    const uint16_t destinationOffset = index8 ? uint16_t(cpu.y & 0xFF) : cpu.y;
    cpu.cycles += sys.accessTime(uint32_t(sourceBank) << 16 | sourceOffset);
    const uint8_t value = sys.read8(sourceBank, sourceOffset);
    sys.write8(cpu.dbr, destinationOffset, value);

    if (index8) {
        cpu.x = uint16_t((cpu.x & 0xFF00) | uint8_t(cpu.x + Step));
        cpu.y = uint16_t((cpu.y & 0xFF00) | uint8_t(cpu.y + Step));
    } else {
        cpu.x = uint16_t(cpu.x + Step);
        cpu.y = uint16_t(cpu.y + Step);
    }
    cpu.a = uint16_t(cpu.a - 1);  // always a 16-bit count
    cpu.cycles += 2 * Cpu::internalCycle;

    if (cpu.a != 0xFFFF) word = (word & 0xFFFF0000u) | uint16_t(word - 3);
    cpu.programCounter = word;
}

}  // namespace

void CPU65816<System>::do54() { blockMove<+1>(*this); }  // MVN
void CPU65816<System>::do44() { blockMove<-1>(*this); }  // MVP

}  // namespace KMRD
