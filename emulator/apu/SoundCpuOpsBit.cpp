// Bit instructions (SET1, CLR1, the mem.bit operations, TSET1, TCLR1) and the flag instructions.
#include "emulator/apu/SoundCpuAddressing.h"

namespace KMRD {

using namespace soundcpu;

namespace {

// SET1 dp.b / CLR1 dp.b: bit b comes from opcode bits 5-7.
template <uint8_t Opcode> inline void setOrClearBit(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    constexpr uint8_t mask = uint8_t(1u << (Opcode >> 5));
    constexpr bool clear = Opcode & 0x10;
    const uint16_t address = operandAddress<Mode::Direct>(cpu);
    const uint8_t value = cpu.read8(address);
    cpu.writeIO(address, clear ? uint8_t(value & ~mask) : uint8_t(value | mask));
}

inline bool carry(const SoundCPU& cpu) {
    return cpu.psw & SoundCPU::kFlagC;
}

// The operand word of a mem.bit instruction: the address (P has no effect) and the bit mask.
struct BitOperand {
    uint16_t address;
    uint8_t mask;
};

inline BitOperand fetchBitOperand(SoundCPU& cpu) {
    BitOperand operand;
    operand.address = cpu.readBitAddress(operand.mask);
    return operand;
}

inline bool readBit(SoundCPU& cpu, const BitOperand& operand) {
    return (cpu.read8(operand.address) & operand.mask) != 0;
}

// OR1 and AND1 read the data byte only when C can change.
template <uint8_t Opcode, bool Inverted> inline void orBit(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const BitOperand operand = fetchBitOperand(cpu);
    if (!carry(cpu)) setFlag(cpu, SoundCPU::kFlagC, readBit(cpu, operand) != Inverted);
}

template <uint8_t Opcode, bool Inverted> inline void andBit(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const BitOperand operand = fetchBitOperand(cpu);
    if (carry(cpu)) setFlag(cpu, SoundCPU::kFlagC, readBit(cpu, operand) != Inverted);
}

// TSET1 / TCLR1 !abs: flags from A - value, the value as read before the change.
template <uint8_t Opcode, bool Clear> inline void testAndModify(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const uint16_t address = operandAddress<Mode::Absolute>(cpu);
    const uint8_t value = cpu.read8(address);
    setNZ(cpu, uint8_t(cpu.a - value));
    cpu.writeIO(address, Clear ? uint8_t(value & ~cpu.a) : uint8_t(value | cpu.a));
}

template <uint8_t Opcode, uint8_t Flags, bool Set> inline void changeFlags(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    setFlag(cpu, Flags, Set);
}

} // namespace

// SET1 dp.b
void SoundCPU::op02() {
    setOrClearBit<0x02>(*this);
}
void SoundCPU::op22() {
    setOrClearBit<0x22>(*this);
}
void SoundCPU::op42() {
    setOrClearBit<0x42>(*this);
}
void SoundCPU::op62() {
    setOrClearBit<0x62>(*this);
}
void SoundCPU::op82() {
    setOrClearBit<0x82>(*this);
}
void SoundCPU::opA2() {
    setOrClearBit<0xA2>(*this);
}
void SoundCPU::opC2() {
    setOrClearBit<0xC2>(*this);
}
void SoundCPU::opE2() {
    setOrClearBit<0xE2>(*this);
}

// CLR1 dp.b
void SoundCPU::op12() {
    setOrClearBit<0x12>(*this);
}
void SoundCPU::op32() {
    setOrClearBit<0x32>(*this);
}
void SoundCPU::op52() {
    setOrClearBit<0x52>(*this);
}
void SoundCPU::op72() {
    setOrClearBit<0x72>(*this);
}
void SoundCPU::op92() {
    setOrClearBit<0x92>(*this);
}
void SoundCPU::opB2() {
    setOrClearBit<0xB2>(*this);
}
void SoundCPU::opD2() {
    setOrClearBit<0xD2>(*this);
}
void SoundCPU::opF2() {
    setOrClearBit<0xF2>(*this);
}

// OR1 C,mem.bit / OR1 C,/mem.bit / AND1 C,mem.bit / AND1 C,/mem.bit
void SoundCPU::op0A() {
    orBit<0x0A, false>(*this);
}
void SoundCPU::op2A() {
    orBit<0x2A, true>(*this);
}
void SoundCPU::op4A() {
    andBit<0x4A, false>(*this);
}
void SoundCPU::op6A() {
    andBit<0x6A, true>(*this);
}

// EOR1 C,mem.bit
void SoundCPU::op8A() {
    charge<0x8A>(*this);
    const BitOperand operand = fetchBitOperand(*this);
    setFlag(*this, kFlagC, carry(*this) != readBit(*this, operand));
}

// MOV1 C,mem.bit
void SoundCPU::opAA() {
    charge<0xAA>(*this);
    const BitOperand operand = fetchBitOperand(*this);
    setFlag(*this, kFlagC, readBit(*this, operand));
}

// MOV1 mem.bit,C: read, replace the bit by C, write back.
void SoundCPU::opCA() {
    charge<0xCA>(*this);
    const BitOperand operand = fetchBitOperand(*this);
    const uint8_t value = read8(operand.address);
    writeIO(operand.address, carry(*this) ? uint8_t(value | operand.mask) : uint8_t(value & ~operand.mask));
}

// NOT1 mem.bit
void SoundCPU::opEA() {
    charge<0xEA>(*this);
    const BitOperand operand = fetchBitOperand(*this);
    writeIO(operand.address, uint8_t(read8(operand.address) ^ operand.mask));
}

// TSET1 !abs / TCLR1 !abs
void SoundCPU::op0E() {
    testAndModify<0x0E, false>(*this);
}
void SoundCPU::op4E() {
    testAndModify<0x4E, true>(*this);
}

// Flag instructions. No interrupt ever reaches the sound CPU; I only travels with psw.
void SoundCPU::op60() {
    changeFlags<0x60, kFlagC, false>(*this);
} // CLRC
void SoundCPU::op80() {
    changeFlags<0x80, kFlagC, true>(*this);
} // SETC
void SoundCPU::op20() {
    changeFlags<0x20, kFlagP, false>(*this);
} // CLRP
void SoundCPU::op40() {
    changeFlags<0x40, kFlagP, true>(*this);
} // SETP
void SoundCPU::opA0() {
    changeFlags<0xA0, kFlagI, true>(*this);
} // EI
void SoundCPU::opC0() {
    changeFlags<0xC0, kFlagI, false>(*this);
} // DI
void SoundCPU::opE0() {
    changeFlags<0xE0, kFlagV | kFlagH, false>(*this);
} // CLRV clears H too

// NOTC
void SoundCPU::opED() {
    charge<0xED>(*this);
    psw ^= kFlagC;
}

} // namespace KMRD
