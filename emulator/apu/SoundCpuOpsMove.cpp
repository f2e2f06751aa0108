// Data movement: MOV loads, stores and transfers, MOVW, PUSH and POP.
#include "emulator/apu/SoundCpuAddressing.h"

namespace KMRD {

using namespace soundcpu;

// Loads (N, Z of the value)
void SoundCPU::opE4() {
    load<0xE4, Register::A, Mode::Direct>(*this);
}
void SoundCPU::opE5() {
    load<0xE5, Register::A, Mode::Absolute>(*this);
}
void SoundCPU::opE6() {
    load<0xE6, Register::A, Mode::IndexX>(*this);
}
void SoundCPU::opE7() {
    load<0xE7, Register::A, Mode::DirectXIndirect>(*this);
}
void SoundCPU::opE8() {
    load<0xE8, Register::A, Mode::Immediate>(*this);
}
void SoundCPU::opF4() {
    load<0xF4, Register::A, Mode::DirectX>(*this);
}
void SoundCPU::opF5() {
    load<0xF5, Register::A, Mode::AbsoluteX>(*this);
}
void SoundCPU::opF6() {
    load<0xF6, Register::A, Mode::AbsoluteY>(*this);
}
void SoundCPU::opF7() {
    load<0xF7, Register::A, Mode::DirectIndirectY>(*this);
}
void SoundCPU::opCD() {
    load<0xCD, Register::X, Mode::Immediate>(*this);
}
void SoundCPU::opE9() {
    load<0xE9, Register::X, Mode::Absolute>(*this);
}
void SoundCPU::opF8() {
    load<0xF8, Register::X, Mode::Direct>(*this);
}
void SoundCPU::opF9() {
    load<0xF9, Register::X, Mode::DirectY>(*this);
}
void SoundCPU::op8D() {
    load<0x8D, Register::Y, Mode::Immediate>(*this);
}
void SoundCPU::opEB() {
    load<0xEB, Register::Y, Mode::Direct>(*this);
}
void SoundCPU::opEC() {
    load<0xEC, Register::Y, Mode::Absolute>(*this);
}
void SoundCPU::opFB() {
    load<0xFB, Register::Y, Mode::DirectX>(*this);
}

// Stores (no flags, the destination is not read)
void SoundCPU::opC4() {
    store<0xC4, Register::A, Mode::Direct>(*this);
}
void SoundCPU::opC5() {
    store<0xC5, Register::A, Mode::Absolute>(*this);
}
void SoundCPU::opC6() {
    store<0xC6, Register::A, Mode::IndexX>(*this);
}
void SoundCPU::opC7() {
    store<0xC7, Register::A, Mode::DirectXIndirect>(*this);
}
void SoundCPU::opD4() {
    store<0xD4, Register::A, Mode::DirectX>(*this);
}
void SoundCPU::opD5() {
    store<0xD5, Register::A, Mode::AbsoluteX>(*this);
}
void SoundCPU::opD6() {
    store<0xD6, Register::A, Mode::AbsoluteY>(*this);
}
void SoundCPU::opD7() {
    store<0xD7, Register::A, Mode::DirectIndirectY>(*this);
}
void SoundCPU::opC9() {
    store<0xC9, Register::X, Mode::Absolute>(*this);
}
void SoundCPU::opD8() {
    store<0xD8, Register::X, Mode::Direct>(*this);
}
void SoundCPU::opD9() {
    store<0xD9, Register::X, Mode::DirectY>(*this);
}
void SoundCPU::opCB() {
    store<0xCB, Register::Y, Mode::Direct>(*this);
}
void SoundCPU::opCC() {
    store<0xCC, Register::Y, Mode::Absolute>(*this);
}
void SoundCPU::opDB() {
    store<0xDB, Register::Y, Mode::DirectX>(*this);
}

// Register transfers
void SoundCPU::op5D() {
    transfer<0x5D, Register::X, Register::A>(*this);
}
void SoundCPU::op7D() {
    transfer<0x7D, Register::A, Register::X>(*this);
}
void SoundCPU::opDD() {
    transfer<0xDD, Register::A, Register::Y>(*this);
}
void SoundCPU::opFD() {
    transfer<0xFD, Register::Y, Register::A>(*this);
}

// MOV X,SP
void SoundCPU::op9D() {
    charge<0x9D>(*this);
    x = sp;
    setNZ(*this, x);
}

// MOV SP,X: no flags.
void SoundCPU::opBD() {
    charge<0xBD>(*this);
    sp = x;
}

// MOV (X)+,A: store at (X), then X += 1.
void SoundCPU::opAF() {
    charge<0xAF>(*this);
    writeIO(operandAddress<Mode::IndexX>(*this), a);
    ++x;
}

// MOV A,(X)+: load from (X), then X += 1.
void SoundCPU::opBF() {
    charge<0xBF>(*this);
    a = read8(operandAddress<Mode::IndexX>(*this));
    ++x;
    setNZ(*this, a);
}

// MOV dp,dp reads only its source.
void SoundCPU::opFA() {
    charge<0xFA>(*this);
    const uint8_t value = read8(operandAddress<Mode::Direct>(*this));
    writeIO(operandAddress<Mode::Direct>(*this), value);
}

// MOV dp,#imm. Titles 4363-4365 arm the port-clear countdown when the instruction is about to write a
// value with bit 4 to $F1; the raw bytes are looked at whatever P is.
void SoundCPU::op8F() {
    if (uint16_t(s_titleNumber - 4363) < 3 && (ram[pc] & 0x10) && ram[uint16_t(pc + 1)] == 0xF1)
        unit().portClearCountdown = kPortClearCountdownStart;
    charge<0x8F>(*this);
    const uint8_t immediate = fetchByte(*this);
    writeIO(operandAddress<Mode::Direct>(*this), immediate);
}

// MOVW YA,dp: N from bit 15, Z from the whole word.
void SoundCPU::opBA() {
    charge<0xBA>(*this);
    ya = readWord(*this, operandAddress<Mode::Direct>(*this));
    setNZ16(*this, ya);
}

// MOVW dp,YA: low byte first; the high byte goes to the next 16-bit address.
void SoundCPU::opDA() {
    charge<0xDA>(*this);
    const uint16_t address = operandAddress<Mode::Direct>(*this);
    writeIO(address, a);
    writeIO(uint16_t(address + 1), y);
}

// PUSH
void SoundCPU::op0D() {
    charge<0x0D>(*this);
    push(*this, psw);
}

void SoundCPU::op2D() {
    charge<0x2D>(*this);
    push(*this, a);
}

void SoundCPU::op4D() {
    charge<0x4D>(*this);
    push(*this, x);
}

void SoundCPU::op6D() {
    charge<0x6D>(*this);
    push(*this, y);
}

// POP: no flags, except POP PSW which replaces psw whole.
void SoundCPU::op8E() {
    charge<0x8E>(*this);
    psw = pop(*this);
}

void SoundCPU::opAE() {
    charge<0xAE>(*this);
    a = pop(*this);
}

void SoundCPU::opCE() {
    charge<0xCE>(*this);
    x = pop(*this);
}

void SoundCPU::opEE() {
    charge<0xEE>(*this);
    y = pop(*this);
}

} // namespace KMRD
