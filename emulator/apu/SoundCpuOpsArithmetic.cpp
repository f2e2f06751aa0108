// Word arithmetic (INCW, DECW, CMPW, ADDW, SUBW), MUL, DIV and the decimal adjusts.
#include "emulator/apu/SoundCpuAddressing.h"

namespace KMRD {

using namespace soundcpu;

namespace {

// INCW / DECW: read low then high, write the new low byte then the new high byte.
template <uint8_t Opcode, int Delta> inline void stepWord(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const uint16_t address = operandAddress<Mode::Direct>(cpu);
    const uint16_t value = uint16_t(readWord(cpu, address) + Delta);
    cpu.writeIO(address, uint8_t(value));
    cpu.writeIO(uint16_t(address + 1), uint8_t(value >> 8));
    setNZ16(cpu, value);
}

// The operand of CMPW, ADDW and SUBW: the word at a dp address.
template <uint8_t Opcode> inline uint16_t chargeAndReadWordOperand(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    return readWord(cpu, operandAddress<Mode::Direct>(cpu));
}

} // namespace

void SoundCPU::op1A() {
    stepWord<0x1A, -1>(*this);
} // DECW dp
void SoundCPU::op3A() {
    stepWord<0x3A, +1>(*this);
} // INCW dp

// CMPW YA,dp: C, N, Z only.
void SoundCPU::op5A() {
    const uint16_t word = chargeAndReadWordOperand<0x5A>(*this);
    const uint16_t difference = uint16_t(ya - word);
    setFlag(*this, kFlagC, ya >= word);
    setNZ16(*this, difference);
}

// ADDW YA,dp: H is the half carry of the low byte (bit 4), not of bit 12.
void SoundCPU::op7A() {
    const uint16_t word = chargeAndReadWordOperand<0x7A>(*this);
    const uint32_t sum = uint32_t(ya) + word;
    setFlag(*this, kFlagC, sum > 0xFFFF);
    setFlag(*this, kFlagV, (ya ^ sum) & (word ^ sum) & 0x8000);
    setFlag(*this, kFlagH, (ya ^ word ^ sum) & 0x10);
    ya = uint16_t(sum);
    setNZ16(*this, ya);
}

// SUBW YA,dp: H is set when bit 4 of the operation did not borrow.
void SoundCPU::op9A() {
    const uint16_t word = chargeAndReadWordOperand<0x9A>(*this);
    const uint32_t difference = (uint32_t(ya) - word) & 0xFFFF;
    setFlag(*this, kFlagC, ya >= word);
    setFlag(*this, kFlagV, (ya ^ word) & (ya ^ difference) & 0x8000);
    setFlag(*this, kFlagH, !((ya ^ word ^ difference) & 0x10));
    ya = uint16_t(difference);
    setNZ16(*this, ya);
}

// MUL YA: Z from the whole 16-bit product, N from its bit 15.
void SoundCPU::opCF() {
    charge<0xCF>(*this);
    ya = uint16_t(y * a);
    setNZ16(*this, ya);
}

// DIV YA,X. X = 0 gives A = Y = $FF with V set. Without exact division a quotient above 255 keeps its
// low byte; with it, quotients of 512 and more take the hardware's saturating form. H never changes.
void SoundCPU::op9E() {
    charge<0x9E>(*this);
    const uint32_t dividend = ya;
    const uint32_t divisor = x;
    if (divisor == 0) {
        a = 0xFF;
        y = 0xFF;
        setFlag(*this, kFlagV, true);
    } else {
        const uint32_t quotient = dividend / divisor;
        const uint32_t remainder = dividend % divisor;
        if (s_exactDivide && quotient >= 512) {
            const uint32_t excess = dividend - 512 * divisor;
            a = uint8_t(255 - excess / (256 - divisor));
            y = uint8_t(divisor + excess % (256 - divisor));
        } else {
            a = uint8_t(quotient);
            y = uint8_t(remainder);
        }
        setFlag(*this, kFlagV, quotient > 255);
    }
    setNZ(*this, a);
}

// DAA A: the low digit first; a low adjust from above $F0 carries out.
void SoundCPU::opDF() {
    charge<0xDF>(*this);
    if ((a & 0x0F) > 9 || (psw & kFlagH)) {
        if (a > 0xF0) psw |= kFlagC;
        a = uint8_t(a + 0x06);
    }
    if (a >= 0xA0 || (psw & kFlagC)) {
        a = uint8_t(a + 0x60);
        psw |= kFlagC;
    } else {
        psw &= uint8_t(~kFlagC);
    }
    setNZ(*this, a);
}

// DAS A: the low digit first; C survives only below $A0.
void SoundCPU::opBE() {
    charge<0xBE>(*this);
    if ((a & 0x0F) > 9 || !(psw & kFlagH)) a = uint8_t(a - 0x06);
    if (!(a < 0xA0 && (psw & kFlagC))) {
        a = uint8_t(a - 0x60);
        psw &= uint8_t(~kFlagC);
    }
    setNZ(*this, a);
}

} // namespace KMRD
