#pragma once
// The trigger tests of the per-title variants: is the instruction being executed the one at a game
// address? The step has fetched the opcode and advanced the program word by one, so the word is
// compared with the address + 1. The forms differ in how much of the bank they take:
//
//     at24: the whole bank ($01:D59F matches only in bank $01)
//     at23: bank bit 7 ignored ($01:D59F also matches in the mirror bank $81)
//     at22: bank bits 0-5 only, for titles 4272 and 4274 ($01, $41, $81 and $C1)
//
// Both sides are masked to the form's bits: the step adds to the whole word, so PC can carry past
// bit 23, and such a word still compares right.

#include <cstddef>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

template <uint32_t Mask>
[[gnu::always_inline]] inline bool triggerAt(const CPU& cpu, uint32_t address) {
    return ((cpu.programCounter ^ (address + 1)) & Mask) == 0;
}

[[gnu::always_inline]] inline bool at24(const CPU& cpu, uint32_t address) { return triggerAt<0xFFFFFF>(cpu, address); }
[[gnu::always_inline]] inline bool at23(const CPU& cpu, uint32_t address) { return triggerAt<0x7FFFFF>(cpu, address); }
[[gnu::always_inline]] inline bool at22(const CPU& cpu, uint32_t address) { return triggerAt<0x3FFFFF>(cpu, address); }

// The row of a table of triggers (rows with a 24-bit `address`) that the instruction being executed
// is at, in the 24-bit form; null when none is.
template <class Row, std::size_t N>
[[gnu::always_inline]] inline const Row* rowAt24(const CPU& cpu, const Row (&rows)[N]) {
    for (const Row& row : rows)
        if (at24(cpu, row.address)) return &row;
    return nullptr;
}

// PC set to `pc` in the bank the instruction runs in (PBR unchanged).
[[gnu::always_inline]] inline void jumpInBank(CPU& cpu, uint16_t pc) {
    cpu.programCounter = (cpu.programCounter & 0xFFFF0000u) | pc;
}

}  // namespace KMRD::titles
