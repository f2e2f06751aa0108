#pragma once
// Family 4271 (titles 4271, 4273, 4274, 4275) and title 4272: while the step functions keep the
// filter flag set, four stores of the game's flash routine become a gentle fixed-colour pulse; 4271
// and 4273 replace in-game text strings; 4272 and 4274 skip three long stores while a work-RAM byte
// is 0. Title 4272 (Family4272.cpp) has its own copy of the filtered store and shares the rest.

#include <cstddef>
#include <cstdint>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

// Titles 4272 and 4274: the three STA long instructions, in the 22-bit form.
inline uint32_t addr4272_skipStore1;
inline uint32_t addr4272_skipStore2;
inline uint32_t addr4272_skipStore3;
void setTitleHookAddresses4272(uint16_t title);

// With t4271_filterOn set and `pcAfterOperand` (24-bit) past the operand of one of the four flash
// stores: the filter's byte written to its colour-math register (one bus write in bank 0, whatever
// M) and the register kept in t4271_filterPort; 1. Otherwise 0: the store is the game's.
int do8D_Filter_362_2(CPU& cpu, uint32_t pcAfterOperand);

// ---- Text replacement in the text buffer $7E:A1A4-$7E:A1C3.

inline constexpr size_t kLongestReplaceString = 32;

// One entry of a replacement table: the search string, the 24-bit text-source pointer it must come
// from (0: any), the replacement (byte 1 keeps the buffer's byte) and the change of the length byte.
// Both strings are zero-terminated. A null search string ends the table.
struct ReplaceStringEntry {
    const uint8_t* search;
    uint32_t expectedSource;
    const uint8_t* replacement;
    int32_t lengthChange;
};

// A table entry from two string arrays; a string longer than 32 bytes does not compile.
template <size_t SearchSize, size_t ReplacementSize>
consteval ReplaceStringEntry replaceStringEntry(const uint8_t (&search)[SearchSize], uint32_t expectedSource,
                                                const uint8_t (&replacement)[ReplacementSize], int32_t lengthChange) {
    static_assert(SearchSize >= 2 && SearchSize - 1 <= kLongestReplaceString, "search string of 1-32 bytes");
    static_assert(ReplacementSize - 1 <= kLongestReplaceString, "replacement of at most 32 bytes");
    return {search, expectedSource, replacement, lengthChange};
}

// Game text of ours (emulator/titles/data/): title 4271's 10 entries and title 4273's 14, each table
// with its end entry.
extern const ReplaceStringEntry TKPA_ReplaceString_Tbl[11];
extern const ReplaceStringEntry TKPB_ReplaceString_Tbl[15];

// At the LDA # at $C0:167D with 8-bit A, after the load: each entry's first match in the text buffer
// replaced. Always 0.
int CheckOpCode_TKPA(CPU& cpu);
int CheckOpCode_TKPB(CPU& cpu);

namespace family4271 {

// STA abs: the operand is fetched as the default does, then the filter decides by the PC past it.
// Title 4272's copy knows the stores by the PC before the operand, 2 short of the one past it.
template <unsigned Title>
KMRD_VARIANT_BODY filteredStoreAbsolute(CPU& cpu) {
    const uint32_t pcBeforeOperand = cpu.programCounter;
    const uint32_t address = addressing::absolute(cpu, addressing::Latch::Yes);
    const uint32_t pcAfterOperand = Title == 4272 ? pcBeforeOperand + 2 : cpu.programCounter;
    // The flag is tested here too: the common case, flag clear, makes no call.
    if (cpu.system().titleHooks.t4271_filterOn != 0 && do8D_Filter_362_2(cpu, pcAfterOperand & 0xFFFFFF)) return;
    stores::store<stores::Source::A>(cpu, address);
}

// STA long of titles 4272 and 4274: at one of the three stores while work RAM $000C is 0, the
// instruction is passed over (nothing stored, nothing charged beyond the opcode).
template <unsigned Title>
KMRD_VARIANT_BODY skippedStoreLong(CPU& cpu) {
    const bool atStore =
        at22(cpu, addr4272_skipStore1) || at22(cpu, addr4272_skipStore2) || at22(cpu, addr4272_skipStore3);
    if (atStore && cpu.system().workRam[0x000C] == 0) {
        cpu.programCounter += 3;
        return;
    }
    defaultBody<0x8F>(cpu);
}

}  // namespace family4271
}  // namespace KMRD::titles
