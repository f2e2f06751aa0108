#pragma once
// The AND, ORA and EOR operations, shared by the default logical handlers (Logical.cpp) and the
// per-title bodies (DefaultBodies.h).

#include <cstdint>

#include "emulator/cpu/AluOperands.h"

namespace KMRD::logical {

enum class LogicalOperation : uint8_t { And, Or, ExclusiveOr };

template <LogicalOperation op>
inline uint16_t combine(uint16_t a, uint16_t m) {
    if constexpr (op == LogicalOperation::And)
        return a & m;
    else if constexpr (op == LogicalOperation::Or)
        return a | m;
    else
        return a ^ m;
}

// N and Z from the result at its width; C and V are never touched.
template <LogicalOperation op>
inline void applyLogical8(CPU& cpu, uint8_t m) {
    const uint8_t r = uint8_t(combine<op>(cpu.a, m));
    cpu.a = uint16_t((cpu.a & 0xFF00) | r);
    cpu.flagN = r >> 7;
    cpu.flagZ = r == 0;
    cpu.pStale = 1;
}

template <LogicalOperation op>
inline void applyLogical16(CPU& cpu, uint16_t m) {
    const uint16_t r = combine<op>(cpu.a, m);
    cpu.a = r;
    cpu.flagN = uint8_t(r >> 15);
    cpu.flagZ = r == 0;
    cpu.pStale = 1;
}

template <LogicalOperation op>
inline void logicalImmediate(CPU& cpu) {
    alu::accumulatorImmediate<applyLogical8<op>, applyLogical16<op>>(cpu);
}

template <LogicalOperation op>
[[gnu::always_inline]] inline void fromMemory(CPU& cpu, uint32_t address24) {
    alu::accumulatorFromMemory<applyLogical8<op>, applyLogical16<op>>(cpu, address24);
}

inline constexpr LogicalOperation kAnd = LogicalOperation::And;
inline constexpr LogicalOperation kOr = LogicalOperation::Or;
inline constexpr LogicalOperation kXor = LogicalOperation::ExclusiveOr;

}  // namespace KMRD::logical
