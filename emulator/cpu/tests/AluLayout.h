#pragma once
// Common layout of the arithmetic, compare, logical, bit-test, shift and increment opcode rows.
//
// Registers: code at $7E:8000 (page time 2048), D = $0104 (low byte non-zero: the direct-page
// penalty is one internal operation), X = $0106, Y = $020A, S = $01F0, DBR = $7E, open bus $EE.
// Page times: bank-0 page 0 (direct page, pointers) 1536, $7E:3000 (absolute data) 512,
// $7E:5000 and $7F:5000 (pointer targets) 1024, so each charge shows which page paid.
// Pointers: $00:0114 -> $7F:5678 (24-bit; $5678 as a 16-bit pointer), $00:021A -> $5678 for
// (d,x), $00:0200 -> $5678 for (d,s),y. Pointer bytes differ from operand bytes, so the open-bus
// byte tells which was latched.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::test::alu {

constexpr int32_t kSlow = 2048, kDirectPage = 1536, kAbsoluteData = 512, kPointerData = 1024, kInternal = 1536;

enum class Mode : uint8_t {
    Immediate,
    Direct,
    DirectX,
    StackRelative,
    DirectIndirect,
    DirectXIndirect,
    DirectIndirectY,
    DirectIndirectLong,
    DirectIndirectLongY,
    StackRelativeIndirectY,
    Absolute,
    AbsoluteX,
    AbsoluteY,
    Long,
    LongX,
    Accumulator,
};

// What the open-bus byte holds after the instruction.
enum class LatchKind : uint8_t { Unchanged, Operand, OperandHigh, OperandBank, PointerHigh, PointerBank };

struct ModeInfo {
    std::vector<uint8_t> operand;  // bytes after the opcode (immediates: filled by the builder)
    uint32_t address = 0;          // effective address
    int32_t charges = 0;           // everything before the data access, opcode excluded
    int32_t dataTime = 0;          // access time of the data page
};

inline ModeInfo modeInfo(Mode mode) {
    constexpr int32_t a1 = kSlow, a2 = 2 * kSlow, a3 = 3 * kSlow, z2 = 2 * kDirectPage, z3 = 3 * kDirectPage;
    constexpr int32_t dp = kInternal, dpx = 2 * kInternal, i = kInternal;
    switch (mode) {
        case Mode::Immediate: return {{}, 0, 0, 0};
        case Mode::Direct: return {{0x20}, 0x000124, a1 + dp, kDirectPage};
        case Mode::DirectX: return {{0x20}, 0x00022A, a1 + dpx, kDirectPage};
        case Mode::StackRelative: return {{0x20}, 0x000210, a1 + i, kDirectPage};
        case Mode::DirectIndirect: return {{0x10}, 0x7E5678, dp + a1 + z2, kPointerData};
        case Mode::DirectXIndirect: return {{0x10}, 0x7E5678, dp + dpx + a1 + z2, kPointerData};
        case Mode::DirectIndirectY: return {{0x10}, 0x7E5882, a1 + z2 + dp, kPointerData};
        case Mode::DirectIndirectLong: return {{0x10}, 0x7F5678, a1 + z3 + dp, kPointerData};
        case Mode::DirectIndirectLongY: return {{0x10}, 0x7F5882, a1 + z3 + dp, kPointerData};
        case Mode::StackRelativeIndirectY: return {{0x10}, 0x7E5882, a1 + z2 + 2 * i, kPointerData};
        case Mode::Absolute: return {{0x56, 0x34}, 0x7E3456, a2, kAbsoluteData};
        case Mode::AbsoluteX: return {{0x56, 0x34}, 0x7E355C, a2, kAbsoluteData};
        case Mode::AbsoluteY: return {{0x56, 0x34}, 0x7E3660, a2, kAbsoluteData};
        case Mode::Long: return {{0x56, 0x34, 0x7E}, 0x7E3456, a3, kAbsoluteData};
        case Mode::LongX: return {{0x56, 0x34, 0x7E}, 0x7E355C, a3, kAbsoluteData};
        case Mode::Accumulator: return {{}, 0, 0, 0};
    }
    return {};
}

inline uint8_t latchValue(LatchKind kind, const ModeInfo& info) {
    switch (kind) {
        case LatchKind::Unchanged: return 0xEE;
        case LatchKind::Operand: return info.operand[0];
        case LatchKind::OperandHigh: return info.operand[1];
        case LatchKind::OperandBank: return info.operand[2];
        case LatchKind::PointerHigh: return 0x56;
        case LatchKind::PointerBank: return 0x7F;
    }
    return 0xEE;
}

inline CpuRegisters layoutRegisters(uint8_t p, uint16_t a) {
    return {.a = a, .x = 0x0106, .y = 0x020A, .d = 0x0104, .s = 0x01F0, .dbr = 0x7E, .pc = 0x7E8000, .p = p, .openBus = 0xEE};
}

inline std::vector<MemoryByte> layoutPointers() {
    return {{0x000114, 0x78}, {0x000115, 0x56}, {0x000116, 0x7F}, {0x00021A, 0x78},
            {0x00021B, 0x56}, {0x000200, 0x78}, {0x000201, 0x56}};
}

inline std::vector<PageTime> layoutTimes() {
    return {{0x000000, kDirectPage}, {0x7E3000, kAbsoluteData}, {0x7E5000, kPointerData}, {0x7F5000, kPointerData}};
}

inline uint8_t nz8(uint8_t v) { return uint8_t((v & 0x80) | (v == 0 ? kFlagZ : 0)); }
inline uint8_t nz16(uint16_t v) { return uint8_t((v >> 8 & 0x80) | (v == 0 ? kFlagZ : 0)); }

// One opcode of a table: its mode, latch, and the internal operations it charges beyond the mode's.
struct OpcodeRow {
    uint8_t opcode;
    CPU::Handler handler;
    const char* name;
    Mode mode;
    LatchKind latch;
    int extraInternal = 0;
};

// ALU_ROW(69, "ADC #", Immediate, Unchanged[, extra internal operations])
#define ALU_ROW(op, name, mode, latch, ...) \
    ::KMRD::test::alu::OpcodeRow { 0x##op, &::KMRD::CPU::do##op, name, ::KMRD::test::alu::Mode::mode, ::KMRD::test::alu::LatchKind::latch, ##__VA_ARGS__ }

// What one row must produce.
struct Outcome {
    uint16_t a;
    uint8_t p;
    bool writes = false;  // read-modify-write: the result goes back to memory
    uint16_t written = 0;
};

// Names of generated rows outlive the cases that point at them.
inline const char* keepName(std::string name) {
    static std::deque<std::string> names;
    names.push_back(std::move(name));
    return names.back().c_str();
}

// A case for one row at one width: the data value m sits at the effective address (or is the
// immediate); p carries the width flags.
inline CpuCase buildCase(const OpcodeRow& row, bool wide, uint8_t p, uint16_t a, uint16_t m, const Outcome& outcome,
                         uint16_t x = 0x0106, uint16_t y = 0x020A) {
    const ModeInfo info = modeInfo(row.mode);
    const int width = wide ? 2 : 1;
    CpuCase c;
    c.name = keepName(std::string(row.name) + (wide ? " (16-bit)" : " (8-bit)"));
    c.before = layoutRegisters(p, a);
    c.before.x = x;
    c.before.y = y;
    c.memory = layoutPointers();
    c.times = layoutTimes();
    c.code = {row.opcode};
    c.cycles = kSlow + info.charges + row.extraInternal * kInternal;
    if (row.mode == Mode::Immediate) {
        c.code.push_back(uint8_t(m));
        if (wide) c.code.push_back(uint8_t(m >> 8));
        c.cycles += width * kSlow;
    } else if (row.mode != Mode::Accumulator) {
        c.code.insert(c.code.end(), info.operand.begin(), info.operand.end());
        c.memory.push_back({info.address, uint8_t(m)});
        c.memory.push_back({info.address + 1, wide ? uint8_t(m >> 8) : uint8_t(0xA5)});
        c.cycles += width * info.dataTime;
        if (outcome.writes) {
            c.cycles += width * info.dataTime;
            c.expectMemory = {{info.address, uint8_t(outcome.written)},
                              {info.address + 1, wide ? uint8_t(outcome.written >> 8) : uint8_t(0xA5)}};
        } else {
            c.expectMemory = {{info.address, uint8_t(m)}, {info.address + 1, wide ? uint8_t(m >> 8) : uint8_t(0xA5)}};
        }
    }
    if (row.latch != LatchKind::Unchanged) c.after.openBus = latchValue(row.latch, info);
    c.after.a = outcome.a;
    c.after.p = outcome.p;
    return c;
}

// Runs layout cases on one System: building a fresh System per row (as runCase does) costs far more
// than the step, and every layout row sets all the state it depends on (registers, page times,
// code, pointers and data), so rows can share one. Checks everything runCase checks except the unit
// accesses, which layout rows do not use.
class AluHarness : public CpuHarness {
protected:
    void runLayoutCases(const std::vector<CpuCase>& cases) {
        int failures = 0;
        for (const CpuCase& c : cases) {
            if (!runLayoutCase(c) && ++failures >= 20) {
                ADD_FAILURE() << "stopping after 20 failing rows";
                return;
            }
        }
    }

    bool runLayoutCase(const CpuCase& c) {
        for (const PageTime& t : c.times) sys->pages.accessTime[pageIndex(t.address)] = t.time;
        for (size_t i = 0; i < c.code.size(); ++i) poke(c.before.pc + uint32_t(i), c.code[i]);
        for (const MemoryByte& m : c.memory) poke(m.address, m.value);
        setRegisters(*sys, c.before);
        sys->dmaActive = 0;
        sys->cycles = 0;
        sys->step();
        std::string mismatches;
        auto check = [&](const char* what, uint32_t actual, uint32_t expected) {
            if (actual == expected) return;
            char text[96];
            std::snprintf(text, sizeof text, "\n  %s: expected %X, actual %X", what, expected, actual);
            mismatches += text;
        };
        const CpuRegisters& b = c.before;
        const CpuExpected& e = c.after;
        check("A", sys->a, e.a.value_or(b.a));
        check("X", sys->x, e.x.value_or(b.x));
        check("Y", sys->y, e.y.value_or(b.y));
        check("D", sys->d, e.d.value_or(b.d));
        check("S", sys->s, e.s.value_or(b.s));
        check("DBR", sys->dbr, e.dbr.value_or(b.dbr));
        check("PBR:PC", sys->programCounter, e.pc.value_or((b.pc + uint32_t(c.code.size())) & 0xFFFFFF));
        check("P", sys->getP(), e.p.value_or(b.e ? uint8_t(b.p | 0x30) : b.p));
        check("E", sys->flagE, e.e.value_or(b.e));
        check("open bus", sys->openBus, e.openBus.value_or(b.openBus));
        if (sys->cycles != c.cycles)
            mismatches += "\n  cycles: expected " + std::to_string(c.cycles) + ", actual " + std::to_string(sys->cycles);
        for (const MemoryByte& m : c.expectMemory) check("memory byte", peek(m.address), m.value);
        // Poison what this row placed, so a later row that reads the wrong address cannot find it.
        for (const MemoryByte& m : c.memory) poke(m.address, 0xCC);
        for (const MemoryByte& m : c.expectMemory) poke(m.address, 0xCC);
        if (mismatches.empty()) return true;
        ADD_FAILURE() << describe(c) << "\n" << describeActual(*sys, sys->cycles) << mismatches;
        return false;
    }
};

}  // namespace KMRD::test::alu
