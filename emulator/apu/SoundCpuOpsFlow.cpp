// Control flow: branches, BBS/BBC, CBNE, DBNZ, jumps, calls, returns, TCALL, BRK, NOP, SLEEP, STOP.
#include "emulator/apu/SoundCpuAddressing.h"

namespace KMRD {

using namespace soundcpu;

namespace {

// BBS dp.b,rel / BBC dp.b,rel: the dp byte first, then the displacement.
template <uint8_t Opcode> inline void branchOnBit(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    constexpr uint8_t mask = uint8_t(1u << (Opcode >> 5));
    constexpr bool branchWhenSet = !(Opcode & 0x10);
    const bool set = (cpu.read8(operandAddress<Mode::Direct>(cpu)) & mask) != 0;
    branchIf(cpu, set == branchWhenSet);
}

// CBNE: branch when A differs from the memory byte.
template <uint8_t Opcode, Mode M> inline void compareBranchNotEqual(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const uint8_t value = cpu.read8(operandAddress<M>(cpu));
    branchIf(cpu, cpu.a != value);
}

// TCALL n: 8 cycles before the push, 2 after the vector read; the vector comes through the read
// rules, so from the boot ROM while it is enabled.
template <uint8_t Opcode> inline void tableCall(SoundCPU& cpu) {
    constexpr int cyclesAfterVector = kSoundCpuCycleTable[Opcode] - kSoundCpuTcallCyclesBeforePush;
    cpu.cycles += kSoundCpuTcallCyclesBeforePush * SoundCPU::s_cycleCost;
    pushReturn(cpu, cpu.pc);
    cpu.pc = readWord(cpu, uint16_t(0xFFDE - 2 * (Opcode >> 4)));
    cpu.cycles += cyclesAfterVector * SoundCPU::s_cycleCost;
}

} // namespace

// Bxx rel
void SoundCPU::op10() {
    branchOnFlag<0x10, kFlagN, false>(*this);
} // BPL
void SoundCPU::op30() {
    branchOnFlag<0x30, kFlagN, true>(*this);
} // BMI
void SoundCPU::op50() {
    branchOnFlag<0x50, kFlagV, false>(*this);
} // BVC
void SoundCPU::op70() {
    branchOnFlag<0x70, kFlagV, true>(*this);
} // BVS
void SoundCPU::op90() {
    branchOnFlag<0x90, kFlagC, false>(*this);
} // BCC
void SoundCPU::opB0() {
    branchOnFlag<0xB0, kFlagC, true>(*this);
} // BCS
void SoundCPU::opD0() {
    branchOnFlag<0xD0, kFlagZ, false>(*this);
} // BNE
void SoundCPU::opF0() {
    branchOnFlag<0xF0, kFlagZ, true>(*this);
} // BEQ

// BRA rel: always taken, and its count already includes the jump.
void SoundCPU::op2F() {
    charge<0x2F>(*this);
    const int8_t displacement = int8_t(fetchByte(*this));
    pc = uint16_t(pc + displacement);
}

// BBS dp.b,rel
void SoundCPU::op03() {
    branchOnBit<0x03>(*this);
}
void SoundCPU::op23() {
    branchOnBit<0x23>(*this);
}
void SoundCPU::op43() {
    branchOnBit<0x43>(*this);
}
void SoundCPU::op63() {
    branchOnBit<0x63>(*this);
}
void SoundCPU::op83() {
    branchOnBit<0x83>(*this);
}
void SoundCPU::opA3() {
    branchOnBit<0xA3>(*this);
}
void SoundCPU::opC3() {
    branchOnBit<0xC3>(*this);
}
void SoundCPU::opE3() {
    branchOnBit<0xE3>(*this);
}

// BBC dp.b,rel
void SoundCPU::op13() {
    branchOnBit<0x13>(*this);
}
void SoundCPU::op33() {
    branchOnBit<0x33>(*this);
}
void SoundCPU::op53() {
    branchOnBit<0x53>(*this);
}
void SoundCPU::op73() {
    branchOnBit<0x73>(*this);
}
void SoundCPU::op93() {
    branchOnBit<0x93>(*this);
}
void SoundCPU::opB3() {
    branchOnBit<0xB3>(*this);
}
void SoundCPU::opD3() {
    branchOnBit<0xD3>(*this);
}
void SoundCPU::opF3() {
    branchOnBit<0xF3>(*this);
}

// CBNE dp,rel / CBNE dp+X,rel
void SoundCPU::op2E() {
    compareBranchNotEqual<0x2E, Mode::Direct>(*this);
}
void SoundCPU::opDE() {
    compareBranchNotEqual<0xDE, Mode::DirectX>(*this);
}

// DBNZ dp,rel: read, write back less one, then the displacement.
void SoundCPU::op6E() {
    charge<0x6E>(*this);
    const uint16_t address = operandAddress<Mode::Direct>(*this);
    const uint8_t value = uint8_t(read8(address) - 1);
    writeIO(address, value);
    branchIf(*this, value != 0);
}

// DBNZ Y,rel: no flags.
void SoundCPU::opFE() {
    charge<0xFE>(*this);
    --y;
    branchIf(*this, y != 0);
}

// JMP !abs
void SoundCPU::op5F() {
    charge<0x5F>(*this);
    pc = fetchWord(*this);
}

// JMP [!abs+X]
void SoundCPU::op1F() {
    charge<0x1F>(*this);
    pc = readWord(*this, operandAddress<Mode::AbsoluteX>(*this));
}

// CALL !abs
void SoundCPU::op3F() {
    charge<0x3F>(*this);
    const uint16_t target = fetchWord(*this);
    pushReturn(*this, pc);
    pc = target;
}

// PCALL up
void SoundCPU::op4F() {
    charge<0x4F>(*this);
    const uint8_t offset = fetchByte(*this);
    pushReturn(*this, pc);
    pc = uint16_t(0xFF00 | offset);
}

// TCALL n
void SoundCPU::op01() {
    tableCall<0x01>(*this);
}
void SoundCPU::op11() {
    tableCall<0x11>(*this);
}
void SoundCPU::op21() {
    tableCall<0x21>(*this);
}
void SoundCPU::op31() {
    tableCall<0x31>(*this);
}
void SoundCPU::op41() {
    tableCall<0x41>(*this);
}
void SoundCPU::op51() {
    tableCall<0x51>(*this);
}
void SoundCPU::op61() {
    tableCall<0x61>(*this);
}
void SoundCPU::op71() {
    tableCall<0x71>(*this);
}
void SoundCPU::op81() {
    tableCall<0x81>(*this);
}
void SoundCPU::op91() {
    tableCall<0x91>(*this);
}
void SoundCPU::opA1() {
    tableCall<0xA1>(*this);
}
void SoundCPU::opB1() {
    tableCall<0xB1>(*this);
}
void SoundCPU::opC1() {
    tableCall<0xC1>(*this);
}
void SoundCPU::opD1() {
    tableCall<0xD1>(*this);
}
void SoundCPU::opE1() {
    tableCall<0xE1>(*this);
}
void SoundCPU::opF1() {
    tableCall<0xF1>(*this);
}

// BRK: return address and psw pushed, then B set and I cleared; the vector is TCALL 0's.
void SoundCPU::op0F() {
    charge<0x0F>(*this);
    pushReturn(*this, pc);
    push(*this, psw);
    psw = uint8_t((psw | kFlagB) & ~kFlagI);
    pc = readWord(*this, 0xFFDE);
}

// RET
void SoundCPU::op6F() {
    charge<0x6F>(*this);
    pc = popReturn(*this);
}

// RETI: psw first, then the return address.
void SoundCPU::op7F() {
    charge<0x7F>(*this);
    psw = pop(*this);
    pc = popReturn(*this);
}

// NOP
void SoundCPU::op00() {
    charge<0x00>(*this);
}

// SLEEP and STOP only mark the CPU as stopped; execution goes on with the next instruction.
void SoundCPU::opEF() {
    charge<0xEF>(*this);
    stopped = 1;
}

void SoundCPU::opFF() {
    charge<0xFF>(*this);
    stopped = 1;
}

} // namespace KMRD
