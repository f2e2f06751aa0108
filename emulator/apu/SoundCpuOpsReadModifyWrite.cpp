// Read-modify-write instructions: shifts, rotates, INC and DEC on memory and registers, XCN.
#include "emulator/apu/SoundCpuAddressing.h"

namespace KMRD {

using namespace soundcpu;

// ASL
void SoundCPU::op0B() {
    // Each handler passes its own opcode, the operation and where the operand lives to a shared
    // template. The Direct, Absolute and DirectX rows of a group differ only in the Mode argument.
    modifyMemory<0x0B, AslOperation, Mode::Direct>(*this);
}
void SoundCPU::op0C() {
    modifyMemory<0x0C, AslOperation, Mode::Absolute>(*this);
}
void SoundCPU::op1B() {
    modifyMemory<0x1B, AslOperation, Mode::DirectX>(*this);
}
void SoundCPU::op1C() {
    // The accumulator form of each shift and rotate goes through modifyRegister instead of
    // modifyMemory, with Register::A as the operand.
    modifyRegister<0x1C, AslOperation, Register::A>(*this);
}

// ROL
void SoundCPU::op2B() {
    modifyMemory<0x2B, RolOperation, Mode::Direct>(*this);
}
void SoundCPU::op2C() {
    modifyMemory<0x2C, RolOperation, Mode::Absolute>(*this);
}
void SoundCPU::op3B() {
    modifyMemory<0x3B, RolOperation, Mode::DirectX>(*this);
}
void SoundCPU::op3C() {
    modifyRegister<0x3C, RolOperation, Register::A>(*this);
}

// LSR
void SoundCPU::op4B() {
    modifyMemory<0x4B, LsrOperation, Mode::Direct>(*this);
}
void SoundCPU::op4C() {
    modifyMemory<0x4C, LsrOperation, Mode::Absolute>(*this);
}
void SoundCPU::op5B() {
    modifyMemory<0x5B, LsrOperation, Mode::DirectX>(*this);
}
void SoundCPU::op5C() {
    modifyRegister<0x5C, LsrOperation, Register::A>(*this);
}

// ROR
void SoundCPU::op6B() {
    modifyMemory<0x6B, RorOperation, Mode::Direct>(*this);
}
void SoundCPU::op6C() {
    modifyMemory<0x6C, RorOperation, Mode::Absolute>(*this);
}
void SoundCPU::op7B() {
    modifyMemory<0x7B, RorOperation, Mode::DirectX>(*this);
}
void SoundCPU::op7C() {
    modifyRegister<0x7C, RorOperation, Register::A>(*this);
}

// DEC
void SoundCPU::op8B() {
    modifyMemory<0x8B, DecOperation, Mode::Direct>(*this);
}
void SoundCPU::op8C() {
    modifyMemory<0x8C, DecOperation, Mode::Absolute>(*this);
}
void SoundCPU::op9B() {
    modifyMemory<0x9B, DecOperation, Mode::DirectX>(*this);
}
void SoundCPU::op9C() {
    modifyRegister<0x9C, DecOperation, Register::A>(*this);
}
// X and Y have only INC and DEC forms here, and both go through modifyRegister like the
// accumulator forms.
void SoundCPU::op1D() {
    modifyRegister<0x1D, DecOperation, Register::X>(*this);
}
void SoundCPU::opDC() {
    modifyRegister<0xDC, DecOperation, Register::Y>(*this);
}

// INC
void SoundCPU::opAB() {
    modifyMemory<0xAB, IncOperation, Mode::Direct>(*this);
}
void SoundCPU::opAC() {
    modifyMemory<0xAC, IncOperation, Mode::Absolute>(*this);
}
void SoundCPU::opBB() {
    modifyMemory<0xBB, IncOperation, Mode::DirectX>(*this);
}
void SoundCPU::opBC() {
    modifyRegister<0xBC, IncOperation, Register::A>(*this);
}
void SoundCPU::op3D() {
    modifyRegister<0x3D, IncOperation, Register::X>(*this);
}
void SoundCPU::opFC() {
    modifyRegister<0xFC, IncOperation, Register::Y>(*this);
}

// XCN A: swap the nibbles of A.
void SoundCPU::op9F() {
    // Charged with this opcode before A is touched, as the template handlers pass theirs.
    charge<0x9F>(*this);
    // A is promoted to int, so a << 4 keeps bits above 7, and the cast drops them. For example,
    // 0x3C gives 0x03 | 0x3C0 = 0x3C3, which is stored as 0xC3.
    a = uint8_t(a >> 4 | a << 4);
    // N and Z come from the swapped value, and no other flag is written here.
    setNZ(*this, a);
}

} // namespace KMRD
