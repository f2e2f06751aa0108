// Building blocks of the sound-CPU instruction handlers: cost, operand fetches, addressing modes,
// stack accesses and the flag classes. Every access goes through the inline memory rules of
// AudioUnit.h, in the order the instruction performs it.
#pragma once

#include "emulator/apu/AudioUnit.h"
#include "emulator/apu/SoundCpuCycleTable.h"

#include <cstdint>

namespace KMRD::soundcpu {

// MOV dp,#imm of titles 4363-4365 arms the port-clear countdown with this value; the step clamps to it.
inline constexpr uint32_t kPortClearCountdownStart = 38;

// The whole cost of an instruction is charged before its first access, so timer and control writes
// inside it see the time after its base cost.
template <uint8_t Opcode> inline void charge(SoundCPU& cpu) {
    cpu.cycles += int32_t(kSoundCpuCycleTable[Opcode]) * SoundCPU::s_cycleCost;
}
inline void chargeTakenBranch(SoundCPU& cpu) {
    cpu.cycles += kSoundCpuBranchTakenCycles * SoundCPU::s_cycleCost;
}

inline uint8_t fetchByte(SoundCPU& cpu) {
    return cpu.read8(cpu.pc++);
}

inline uint16_t fetchWord(SoundCPU& cpu) {
    const uint8_t low = fetchByte(cpu);
    return uint16_t(low | fetchByte(cpu) << 8);
}

// $0000 or $0100, chosen by P.
inline uint16_t directPage(const SoundCPU& cpu) {
    return uint16_t((cpu.psw & SoundCPU::kFlagP) << 3);
}

// A word in memory: the high byte comes from the next 16-bit address, never wrapping in the page.
inline uint16_t readWord(SoundCPU& cpu, uint16_t address) {
    const uint8_t low = cpu.read8(address);
    return uint16_t(low | cpu.read8(uint16_t(address + 1)) << 8);
}

enum class Mode : uint8_t {
    Direct,          // dp
    DirectX,         // dp+X
    DirectY,         // dp+Y
    IndexX,          // (X)
    Absolute,        // !abs
    AbsoluteX,       // !abs+X
    AbsoluteY,       // !abs+Y
    DirectXIndirect, // [dp+X]
    DirectIndirectY, // [dp]+Y
    Immediate,       // #imm (an operand, not an address)
};

// Effective address of a memory operand, fetching its operand bytes.
template <Mode M> inline uint16_t operandAddress(SoundCPU& cpu) {
    if constexpr (M == Mode::Direct) {
        return uint16_t(directPage(cpu) | fetchByte(cpu));
    } else if constexpr (M == Mode::DirectX) {
        return uint16_t(directPage(cpu) | uint8_t(fetchByte(cpu) + cpu.x));
    } else if constexpr (M == Mode::DirectY) {
        return uint16_t(directPage(cpu) | uint8_t(fetchByte(cpu) + cpu.y));
    } else if constexpr (M == Mode::IndexX) {
        return uint16_t(directPage(cpu) | cpu.x);
    } else if constexpr (M == Mode::Absolute) {
        return fetchWord(cpu);
    } else if constexpr (M == Mode::AbsoluteX) {
        return uint16_t(fetchWord(cpu) + cpu.x);
    } else if constexpr (M == Mode::AbsoluteY) {
        return uint16_t(fetchWord(cpu) + cpu.y);
    } else if constexpr (M == Mode::DirectXIndirect) {
        return readWord(cpu, uint16_t(directPage(cpu) | uint8_t(fetchByte(cpu) + cpu.x)));
    } else if constexpr (M == Mode::DirectIndirectY) {
        return uint16_t(readWord(cpu, uint16_t(directPage(cpu) | fetchByte(cpu))) + cpu.y);
    } else {
        static_assert(M != Mode::Immediate, "an immediate has no address");
    }
}

// The 8-bit value of a source operand.
template <Mode M> inline uint8_t readOperand(SoundCPU& cpu) {
    if constexpr (M == Mode::Immediate)
        return fetchByte(cpu);
    else
        return cpu.read8(operandAddress<M>(cpu));
}

// Registers named by the register forms of MOV, CMP, INC, DEC and the stack operations.
enum class Register : uint8_t { A, X, Y };

template <Register R> inline uint8_t& registerOf(SoundCPU& cpu) {
    if constexpr (R == Register::A)
        return cpu.a;
    else if constexpr (R == Register::X)
        return cpu.x;
    else
        return cpu.y;
}

// Page 1 holds no I/O register, so the stack is addressed in ram directly; sp wraps inside 8 bits.
inline void push(SoundCPU& cpu, uint8_t value) {
    cpu.ram[0x100 | cpu.sp--] = value;
}
inline uint8_t pop(SoundCPU& cpu) {
    return cpu.ram[0x100 | ++cpu.sp];
}

// Return addresses go high byte first, so they come back low byte first.
inline void pushReturn(SoundCPU& cpu, uint16_t address) {
    push(cpu, uint8_t(address >> 8));
    push(cpu, uint8_t(address));
}
inline uint16_t popReturn(SoundCPU& cpu) {
    const uint8_t low = pop(cpu);
    return uint16_t(low | pop(cpu) << 8);
}

inline void setFlag(SoundCPU& cpu, uint8_t flag, bool set) {
    cpu.psw = uint8_t(set ? cpu.psw | flag : cpu.psw & ~flag);
}

inline void setNZ(SoundCPU& cpu, uint8_t value) {
    cpu.psw = uint8_t((cpu.psw & ~(SoundCPU::kFlagN | SoundCPU::kFlagZ)) | (value & SoundCPU::kFlagN) |
                      (value == 0 ? SoundCPU::kFlagZ : 0));
}

inline void setNZ16(SoundCPU& cpu, uint16_t value) {
    cpu.psw = uint8_t((cpu.psw & ~(SoundCPU::kFlagN | SoundCPU::kFlagZ)) | ((value >> 8) & SoundCPU::kFlagN) |
                      (value == 0 ? SoundCPU::kFlagZ : 0));
}

// A relative branch: the displacement is read in any case, the extra cycles are charged when taken.
inline void branchIf(SoundCPU& cpu, bool taken) {
    const int8_t displacement = int8_t(fetchByte(cpu));
    if (taken) {
        cpu.pc = uint16_t(cpu.pc + displacement);
        chargeTakenBranch(cpu);
    }
}

// Two-operand ALU classes; kWrites is false for CMP, which only sets flags.
struct OrOperation {
    static constexpr bool kWrites = true;
    static uint8_t apply(SoundCPU& cpu, uint8_t a, uint8_t b) {
        const uint8_t result = a | b;
        setNZ(cpu, result);
        return result;
    }
};

struct AndOperation {
    static constexpr bool kWrites = true;
    static uint8_t apply(SoundCPU& cpu, uint8_t a, uint8_t b) {
        const uint8_t result = a & b;
        setNZ(cpu, result);
        return result;
    }
};

struct EorOperation {
    static constexpr bool kWrites = true;
    static uint8_t apply(SoundCPU& cpu, uint8_t a, uint8_t b) {
        const uint8_t result = a ^ b;
        setNZ(cpu, result);
        return result;
    }
};

struct CmpOperation {
    static constexpr bool kWrites = false;
    static uint8_t apply(SoundCPU& cpu, uint8_t a, uint8_t b) {
        cpu.setCompareFlags(a, b);
        return a;
    }
};

struct AdcOperation {
    static constexpr bool kWrites = true;
    static uint8_t apply(SoundCPU& cpu, uint8_t a, uint8_t b) {
        const uint8_t result = cpu.addWithCarry(a, b);
        setNZ(cpu, result);
        return result;
    }
};

struct SbcOperation {
    static constexpr bool kWrites = true;
    static uint8_t apply(SoundCPU& cpu, uint8_t a, uint8_t b) {
        const uint8_t result = cpu.subtractWithBorrow(a, b);
        setNZ(cpu, result);
        return result;
    }
};

// ALU forms. Accumulator destination: A op operand.
template <uint8_t Opcode, class Operation, Mode M> inline void aluToA(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const uint8_t operand = readOperand<M>(cpu);
    const uint8_t result = Operation::apply(cpu, cpu.a, operand);
    if constexpr (Operation::kWrites) cpu.a = result;
}

// dp,dp: source operand byte and value, destination operand byte and value, then the write.
template <uint8_t Opcode, class Operation> inline void aluDirectDirect(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const uint8_t source = cpu.read8(operandAddress<Mode::Direct>(cpu));
    const uint16_t destination = operandAddress<Mode::Direct>(cpu);
    const uint8_t result = Operation::apply(cpu, cpu.read8(destination), source);
    if constexpr (Operation::kWrites) cpu.writeIO(destination, result);
}

// dp,#imm: the immediate comes first.
template <uint8_t Opcode, class Operation> inline void aluDirectImmediate(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const uint8_t immediate = fetchByte(cpu);
    const uint16_t destination = operandAddress<Mode::Direct>(cpu);
    const uint8_t result = Operation::apply(cpu, cpu.read8(destination), immediate);
    if constexpr (Operation::kWrites) cpu.writeIO(destination, result);
}

// (X),(Y): the value at (Y) is read before the value at (X), which receives the result.
template <uint8_t Opcode, class Operation> inline void aluIndexXIndexY(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const uint16_t page = directPage(cpu);
    const uint8_t source = cpu.read8(uint16_t(page | cpu.y));
    const uint16_t destination = uint16_t(page | cpu.x);
    const uint8_t result = Operation::apply(cpu, cpu.read8(destination), source);
    if constexpr (Operation::kWrites) cpu.writeIO(destination, result);
}

// CMP X / CMP Y forms.
template <uint8_t Opcode, Register R, Mode M> inline void compareRegister(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const uint8_t operand = readOperand<M>(cpu);
    cpu.setCompareFlags(registerOf<R>(cpu), operand);
}

// Shifts and rotates; C is the bit shifted out.
struct AslOperation {
    static uint8_t apply(SoundCPU& cpu, uint8_t value) {
        setFlag(cpu, SoundCPU::kFlagC, value & 0x80);
        const uint8_t result = uint8_t(value << 1);
        setNZ(cpu, result);
        return result;
    }
};

struct RolOperation {
    static uint8_t apply(SoundCPU& cpu, uint8_t value) {
        const uint8_t carryIn = cpu.psw & SoundCPU::kFlagC;
        setFlag(cpu, SoundCPU::kFlagC, value & 0x80);
        const uint8_t result = uint8_t(value << 1 | carryIn);
        setNZ(cpu, result);
        return result;
    }
};

struct LsrOperation {
    static uint8_t apply(SoundCPU& cpu, uint8_t value) {
        setFlag(cpu, SoundCPU::kFlagC, value & 0x01);
        const uint8_t result = uint8_t(value >> 1);
        setNZ(cpu, result);
        return result;
    }
};

struct RorOperation {
    static uint8_t apply(SoundCPU& cpu, uint8_t value) {
        const uint8_t carryIn = uint8_t((cpu.psw & SoundCPU::kFlagC) << 7);
        setFlag(cpu, SoundCPU::kFlagC, value & 0x01);
        const uint8_t result = uint8_t(value >> 1 | carryIn);
        setNZ(cpu, result);
        return result;
    }
};

struct IncOperation {
    static uint8_t apply(SoundCPU& cpu, uint8_t value) {
        const uint8_t result = uint8_t(value + 1);
        setNZ(cpu, result);
        return result;
    }
};

struct DecOperation {
    static uint8_t apply(SoundCPU& cpu, uint8_t value) {
        const uint8_t result = uint8_t(value - 1);
        setNZ(cpu, result);
        return result;
    }
};

// Read-modify-write on memory: one read, one write.
template <uint8_t Opcode, class Operation, Mode M> inline void modifyMemory(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const uint16_t address = operandAddress<M>(cpu);
    cpu.writeIO(address, Operation::apply(cpu, cpu.read8(address)));
}

template <uint8_t Opcode, class Operation, Register R> inline void modifyRegister(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    uint8_t& value = registerOf<R>(cpu);
    value = Operation::apply(cpu, value);
}

// Loads into a register set N and Z; stores set no flag and never read their destination.
template <uint8_t Opcode, Register R, Mode M> inline void load(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const uint8_t value = readOperand<M>(cpu);
    registerOf<R>(cpu) = value;
    setNZ(cpu, value);
}

template <uint8_t Opcode, Register R, Mode M> inline void store(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    cpu.writeIO(operandAddress<M>(cpu), registerOf<R>(cpu));
}

template <uint8_t Opcode, Register To, Register From> inline void transfer(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    const uint8_t value = registerOf<From>(cpu);
    registerOf<To>(cpu) = value;
    setNZ(cpu, value);
}

// Conditional branch on one psw flag.
template <uint8_t Opcode, uint8_t Flag, bool BranchWhenSet> inline void branchOnFlag(SoundCPU& cpu) {
    charge<Opcode>(cpu);
    branchIf(cpu, ((cpu.psw & Flag) != 0) == BranchWhenSet);
}

} // namespace KMRD::soundcpu
