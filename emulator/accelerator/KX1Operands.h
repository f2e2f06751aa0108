#pragma once
// Operand access of the accelerator's instruction handlers: the operand fetches at PBR:PC, the
// pointer reads, the effective address of every addressing mode and the data access, each with its
// charges and its open-bus latch. Every instruction family forms its addresses here.
//
// Charges: only reads cost time (each byte the access time of the page holding the item's first
// byte), plus the accelerator's internal operation `io` for stack-relative modes and for an indexed
// absolute address leaving the data bank, plus the direct-page penalties, which are in the main CPU's
// internal-operation time. Writes are free, and no read sees the cycle counter, so the order of the
// charges inside an instruction does not matter.
//
// Latch::Yes is the latching form of an operation, Latch::No the plain one. The plain forms of the
// pointer modes still latch the operand byte d; their latching forms latch the pointer's high (or
// bank) byte instead.

#include <cstdint>

#include "emulator/accelerator/KX1.h"

// Every operation is inlined into its handler: each handler is a few of them in a row, and a call per
// operand byte would cost more than the access.
#define KMRD_KX1_OPERAND [[gnu::always_inline]] inline

namespace KMRD::kx1operands {

enum class Latch : uint8_t { No, Yes };

// The addressing modes; Immediate has no effective address (immediate<>() reads its value).
enum class Mode : uint8_t {
    Immediate,
    Direct,                  // dp
    DirectX,                 // dp,X
    DirectY,                 // dp,Y
    DirectIndirect,          // (dp)
    DirectIndexedIndirect,   // (dp,X)
    DirectIndirectY,         // (dp),Y
    DirectIndirectLong,      // [dp]
    DirectIndirectLongY,     // [dp],Y (always latches the pointer's bank byte)
    Absolute,                // abs
    AbsoluteX,               // abs,X
    AbsoluteY,               // abs,Y
    Long,                    // long
    LongX,                   // long,X
    StackRelative,           // sr,S
    StackRelativeIndirectY,  // (sr,S),Y
};

using Cpu = KX1_CPU65816<KX1Core>;

// PBR:PC as a bus address: the page lookup takes the bank from pbr's low byte only.
KMRD_KX1_OPERAND uint32_t programAddress(const KX1& k) { return uint32_t(uint8_t(k.pbr)) << 16 | k.pc; }
KMRD_KX1_OPERAND int32_t accessTimeAt(const KX1& k, uint32_t address24) {
    return k.pages.accessTime[pageIndex(address24)];
}
KMRD_KX1_OPERAND uint32_t dataBank(const KX1& k) { return uint32_t(k.dbr) << 16; }

// ---- operand fetches at PBR:PC: n x t(op) for n bytes, the whole program-address word advanced

template <Latch L>
KMRD_KX1_OPERAND uint8_t fetch8(KX1& k) {
    const uint32_t at = programAddress(k);
    k.cycles += accessTimeAt(k, at);
    const uint8_t value = Cpu::read8(k, uint8_t(at >> 16), uint16_t(at));
    advanceProgramWord(k, 1);
    if constexpr (L == Latch::Yes) k.openBus = value;
    return value;
}

// The high byte comes from the 24-bit successor: at PC $FFFF, the next bank's $0000.
template <Latch L>
KMRD_KX1_OPERAND uint16_t fetch16(KX1& k) {
    const uint32_t at = programAddress(k);
    k.cycles += 2 * accessTimeAt(k, at);
    const uint16_t value = Cpu::read16(k, at);
    advanceProgramWord(k, 2);
    if constexpr (L == Latch::Yes) k.openBus = uint8_t(value >> 8);
    return value;
}

// The three bytes stay inside the program bank, yet the word advances across it.
template <Latch L>
KMRD_KX1_OPERAND uint32_t fetch24(KX1& k) {
    const uint32_t at = programAddress(k);
    const uint8_t bank = uint8_t(at >> 16);
    k.cycles += 3 * accessTimeAt(k, at);
    const uint32_t b0 = Cpu::read8(k, bank, k.pc);
    const uint32_t b1 = Cpu::read8(k, bank, uint16_t(k.pc + 1));
    const uint32_t b2 = Cpu::read8(k, bank, uint16_t(k.pc + 2));
    advanceProgramWord(k, 3);
    if constexpr (L == Latch::Yes) k.openBus = uint8_t(b2);
    return b0 | b1 << 8 | b2 << 16;
}

// An immediate operand of one or two bytes: read like an operand (a word's high byte from the 24-bit
// successor) but PC alone advances, so PBR stays. Never latched.
template <bool Wide>
KMRD_KX1_OPERAND uint16_t immediate(KX1& k) {
    const uint32_t at = programAddress(k);
    if constexpr (Wide) {
        k.cycles += 2 * accessTimeAt(k, at);
        k.pc = uint16_t(k.pc + 2);
        return Cpu::read16(k, at);
    } else {
        k.cycles += accessTimeAt(k, at);
        k.pc = uint16_t(k.pc + 1);
        return Cpu::read8(k, uint8_t(at >> 16), uint16_t(at));
    }
}

// ---- pointer reads

// A 16-bit pointer at a 24-bit address, charged 2 x its page's time. Latch::Yes is the load16
// operation (the high byte latched); Latch::No reads with the same charge and latches nothing.
template <Latch L>
KMRD_KX1_OPERAND uint16_t load16(KX1& k, uint32_t address24) {
    k.cycles += 2 * accessTimeAt(k, address24);
    const uint16_t value = Cpu::read16(k, address24);
    if constexpr (L == Latch::Yes) k.openBus = uint8_t(value >> 8);
    return value;
}

// A 24-bit pointer in bank 0, its bytes wrapping inside the bank, charged 3 x its page's time;
// Latch::Yes latches the bank byte.
template <Latch L>
KMRD_KX1_OPERAND uint32_t load24(KX1& k, uint16_t address) {
    k.cycles += 3 * k.pages.accessTime[pageIndex(0, address)];
    const uint32_t b0 = Cpu::read8(k, 0, address);
    const uint32_t b1 = Cpu::read8(k, 0, uint16_t(address + 1));
    const uint32_t b2 = Cpu::read8(k, 0, uint16_t(address + 2));
    if constexpr (L == Latch::Yes) k.openBus = uint8_t(b2);
    return b0 | b1 << 8 | b2 << 16;
}

// ---- effective addresses (24-bit); each includes its operand fetch

// dp: D + d in bank 0, wrapping at $FFFF in every mode (no page wrap in emulation mode).
template <Latch L>
KMRD_KX1_OPERAND uint32_t addrDirect(KX1& k) {
    const uint8_t d = fetch8<L>(k);
    k.cycles += int32_t(k.dpPenalty);
    return uint16_t(k.d + d);
}

// dp,X and dp,Y: the whole 16-bit index.
template <Latch L>
KMRD_KX1_OPERAND uint32_t addrDirectX(KX1& k) {
    k.cycles += int32_t(k.dpIndexPenalty);
    const uint8_t d = fetch8<L>(k);
    return uint16_t(k.d + d + k.x);
}

template <Latch L>
KMRD_KX1_OPERAND uint32_t addrDirectY(KX1& k) {
    k.cycles += int32_t(k.dpIndexPenalty);
    const uint8_t d = fetch8<L>(k);
    return uint16_t(k.d + d + k.y);
}

// (dp)
template <Latch L>
KMRD_KX1_OPERAND uint32_t addrDirectIndirect(KX1& k) {
    k.cycles += int32_t(k.dpPenalty);
    const uint8_t d = fetch8<Latch::Yes>(k);
    return dataBank(k) | load16<L>(k, uint16_t(k.d + d));
}

// (dp,X): dpPenalty on its own and again inside the indexed penalty.
template <Latch L>
KMRD_KX1_OPERAND uint32_t addrDirectIndexedIndirect(KX1& k) {
    k.cycles += int32_t(k.dpPenalty);
    const uint32_t at = addrDirectX<Latch::Yes>(k);
    return dataBank(k) | load16<L>(k, at);
}

// (dp),Y: the index is added inside the data bank, never carrying into the next one.
template <Latch L>
KMRD_KX1_OPERAND uint32_t addrDirectIndirectY(KX1& k) {
    const uint8_t d = fetch8<Latch::Yes>(k);
    const uint16_t pointer = load16<L>(k, uint16_t(k.d + d));
    k.cycles += int32_t(k.dpPenalty);
    return dataBank(k) | uint16_t(pointer + k.y);
}

// [dp]
template <Latch L>
KMRD_KX1_OPERAND uint32_t addrDirectIndirectLong(KX1& k) {
    k.cycles += int32_t(k.dpPenalty);
    const uint8_t d = fetch8<Latch::Yes>(k);
    return load24<L>(k, uint16_t(k.d + d));
}

// [dp],Y: the index is added in 24 bits, carrying into the next bank (past $FF to $00).
KMRD_KX1_OPERAND uint32_t addrDirectIndirectLongY(KX1& k) {
    k.cycles += int32_t(k.dpPenalty);
    const uint8_t d = fetch8<Latch::No>(k);
    return (load24<Latch::Yes>(k, uint16_t(k.d + d)) + k.y) & 0xFFFFFF;
}

// abs
template <Latch L>
KMRD_KX1_OPERAND uint32_t addrAbsolute(KX1& k) {
    return dataBank(k) | fetch16<L>(k);
}

// abs,X and abs,Y: one internal operation only when the 24-bit sum leaves the data bank; crossing a
// page inside it costs nothing.
template <Latch L>
KMRD_KX1_OPERAND uint32_t addrAbsoluteIndexed(KX1& k, uint16_t index) {
    const uint32_t sum = dataBank(k) + fetch16<L>(k) + index;
    if ((sum >> 16) != k.dbr) k.cycles += int32_t(k.io);
    return sum & 0xFFFFFF;
}

template <Latch L>
KMRD_KX1_OPERAND uint32_t addrAbsoluteX(KX1& k) {
    return addrAbsoluteIndexed<L>(k, k.x);
}

template <Latch L>
KMRD_KX1_OPERAND uint32_t addrAbsoluteY(KX1& k) {
    return addrAbsoluteIndexed<L>(k, k.y);
}

// long and long,X: the index carries across banks, $FF:FFFF continuing at $00:0000.
template <Latch L>
KMRD_KX1_OPERAND uint32_t addrLong(KX1& k) {
    return fetch24<L>(k);
}

template <Latch L>
KMRD_KX1_OPERAND uint32_t addrLongX(KX1& k) {
    return (fetch24<L>(k) + k.x) & 0xFFFFFF;
}

// sr,S
template <Latch L>
KMRD_KX1_OPERAND uint32_t addrStackRelative(KX1& k) {
    const uint8_t d = fetch8<L>(k);
    k.cycles += int32_t(k.io);
    return uint16_t(k.s + d);
}

// (sr,S),Y: the index is added inside the data bank.
template <Latch L>
KMRD_KX1_OPERAND uint32_t addrStackRelativeIndirectY(KX1& k) {
    const uint8_t d = fetch8<Latch::Yes>(k);
    const uint16_t pointer = load16<L>(k, uint16_t(k.s + d));
    k.cycles += 2 * int32_t(k.io);
    return dataBank(k) | uint16_t(pointer + k.y);
}

// The effective address of a mode in its plain or latching form, for handlers built from a table of
// (opcode, mode, latch) rows.
template <Mode M, Latch L>
KMRD_KX1_OPERAND uint32_t effectiveAddress(KX1& k) {
    static_assert(M != Mode::Immediate, "an immediate operand has no address: use immediate<>()");
    if constexpr (M == Mode::Direct) return addrDirect<L>(k);
    else if constexpr (M == Mode::DirectX) return addrDirectX<L>(k);
    else if constexpr (M == Mode::DirectY) return addrDirectY<L>(k);
    else if constexpr (M == Mode::DirectIndirect) return addrDirectIndirect<L>(k);
    else if constexpr (M == Mode::DirectIndexedIndirect) return addrDirectIndexedIndirect<L>(k);
    else if constexpr (M == Mode::DirectIndirectY) return addrDirectIndirectY<L>(k);
    else if constexpr (M == Mode::DirectIndirectLong) return addrDirectIndirectLong<L>(k);
    else if constexpr (M == Mode::DirectIndirectLongY) return addrDirectIndirectLongY(k);
    else if constexpr (M == Mode::Absolute) return addrAbsolute<L>(k);
    else if constexpr (M == Mode::AbsoluteX) return addrAbsoluteX<L>(k);
    else if constexpr (M == Mode::AbsoluteY) return addrAbsoluteY<L>(k);
    else if constexpr (M == Mode::Long) return addrLong<L>(k);
    else if constexpr (M == Mode::LongX) return addrLongX<L>(k);
    else if constexpr (M == Mode::StackRelative) return addrStackRelative<L>(k);
    else return addrStackRelativeIndirectY<L>(k);
}

// ---- data access at the effective address

// A data read: t(ea), or 2 x t(ea) for a word (its high byte at the 24-bit successor), charged before
// the read; never latched.
template <bool Wide>
KMRD_KX1_OPERAND uint16_t readData(KX1& k, uint32_t address24) {
    if constexpr (Wide) {
        k.cycles += 2 * accessTimeAt(k, address24);
        return Cpu::read16(k, address24);
    } else {
        k.cycles += accessTimeAt(k, address24);
        return Cpu::read8(k, uint8_t(address24 >> 16), uint16_t(address24));
    }
}

// A data write, free in every page kind and width.
template <bool Wide>
KMRD_KX1_OPERAND void writeData(KX1& k, uint32_t address24, uint16_t value) {
    if constexpr (Wide)
        Cpu::write16(k, address24, value);
    else
        Cpu::write8(k, uint8_t(address24 >> 16), uint16_t(address24), uint8_t(value));
}

// The operand of an instruction that reads one: the immediate, or the data at the mode's address in the
// plain or latching form.
template <Mode M, Latch L, bool Wide>
KMRD_KX1_OPERAND uint16_t readOperand(KX1& k) {
    if constexpr (M == Mode::Immediate)
        return immediate<Wide>(k);
    else
        return readData<Wide>(k, effectiveAddress<M, L>(k));
}

// N and Z of a result at its width (bit 15 or bit 7; the whole word or the low byte zero), and the
// packed P marked stale.
template <bool Wide>
KMRD_KX1_OPERAND void setResultFlags(KX1& k, uint16_t value) {
    if constexpr (Wide) {
        k.flagN = uint8_t(value >> 15);
        k.flagZ = value == 0;
    } else {
        k.flagN = uint8_t((value >> 7) & 1);
        k.flagZ = uint8_t(value) == 0;
    }
    k.pDirty = 1;
}

// The widths a width-mode row gives the accumulator and the index registers.
template <unsigned Row>
inline constexpr bool kWideA = rowHasWideA(Row);
template <unsigned Row>
inline constexpr bool kWideIndex = !rowHasNarrowIndex(Row);

}  // namespace KMRD::kx1operands

#undef KMRD_KX1_OPERAND
