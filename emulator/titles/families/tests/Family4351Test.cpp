// Family 4351: work-RAM byte $0E77 saved and restored, and title 4352's clear of $0072-$0075.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/cpu/tests/CpuHarness.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4351_tests {

template <uint8_t Saved>
void savedByteIs(System& sys) {
    // Having the byte as a template parameter gives a plain function for the prepare slot.
    sys.titleHooks.t4351_savedByte = Saved;
}

// LDA #$00 (8-bit A) at `at` with $5A at $0E77 and $33 saved.
TitleCase saveByte(const char* name, uint16_t title, uint32_t at, uint8_t saved) {
    // LDA #$00 sets Z and leaves $0E77 at $5A. The save site copies that $5A over the prepared
    // $33, and elsewhere $33 stays.
    return {.name = name,
            .title = title,
            .code = {{at, {0xA9, 0x00}}},
            .before = {.a = 0x1200, .pc = at, .p = test::kM8},
            .workRam = {{0x0E77, {0x5A}}},
            .prepare = savedByteIs<0x33>,
            .expect = {.pc = at + 2, .p = test::kM8 | test::kFlagZ},
            .memory = {{0x7E0E77, {0x5A}}},
            .hooks = {KMRD_HOOK_FIELD(t4351_savedByte, saved)}};
}

// SEP #$20 at `at` with $5A at $0E77 and $33 saved.
TitleCase restoreByte(const char* name, uint16_t title, uint32_t at, uint8_t byte) {
    // SEP #$20 sets M. A restore site writes the saved $33 back to $0E77, and elsewhere $5A stays.
    return {.name = name,
            .title = title,
            .code = {{at, {0xE2, 0x20}}},
            .before = {.pc = at},
            .workRam = {{0x0E77, {0x5A}}},
            .prepare = savedByteIs<0x33>,
            .expect = {.pc = at + 2, .p = test::kM8},
            .memory = {{0x7E0E77, {byte}}},
            .hooks = {KMRD_HOOK_FIELD(t4351_savedByte, 0x33)}};
}

// CMP #$00 (8-bit A 0) at `at` with the words at $015B and $015F given, and 1-6 at $0071-$0076.
TitleCase clearSite(const char* name, uint16_t title, uint32_t at, uint8_t highB, bool cleared) {
    // The six bytes from $015B make the word $1234 at $015B and (highB, $34) at $015F. When the
    // two words agree, $0072-$0075 become 0 while $0071 and $0076 keep 1 and 6. CMP #$00 with A 0
    // sets Z and C.
    return {.name = name,
            .title = title,
            .code = {{at, {0xC9, 0x00}}},
            .before = {.pc = at, .p = test::kM8},
            .workRam = {{0x015B, {0x34, 0x12, 0, 0, 0x34, highB}}, {0x0071, {1, 2, 3, 4, 5, 6}}},
            .expect = {.pc = at + 2, .p = test::kM8 | test::kFlagZ | test::kFlagC},
            .memory = {{0x7E0071, cleared ? std::vector<uint8_t>{1, 0, 0, 0, 0, 6} : std::vector<uint8_t>{1, 2, 3, 4, 5, 6}}}};
}

// From $04:FD92 (8-bit A): LDA #$00 (the save), BRA to $04:FD8F, INC $0E77, the save again, BRA.
TitleCase twoSaves(uint16_t title, uint32_t save) {
    // INC sits at save - 3, LDA at save, and BRA $F9 at save + 2, which branches to save + 4 - 7 =
    // save - 3. The five steps are save (5), BRA, INC (6), save (6), BRA, which ends on the INC
    // with 6 saved, so the second save overwrote the first.
    return {.name = rowName(std::string("two saves without a restore keep the second, title ") + std::to_string(title)),
            .title = title,
            .code = {{save - 3, {0xEE, 0x77, 0x0E, 0xA9, 0x00, 0x80, 0xF9}}},
            .before = {.pc = save, .p = test::kM8},
            .workRam = {{0x0E77, {5}}},
            .run = instructions(5),
            .expect = {.pc = save - 3, .p = test::kM8 | test::kFlagZ},
            .memory = {{0x7E0E77, {6}}},
            .hooks = {KMRD_HOOK_FIELD(t4351_savedByte, 6)}};
}

TEST(Family4351, Cases) {
    // Each title triggers only at its own offsets. 4352 at $04:FD92 keeps $33, and 4351 at
    // $04:FDA3 keeps $5A.
    runTitleCases({
        saveByte("4351: save at $04:FD92", 4351, 0x04FD92, 0x5A),
        saveByte("4351: save in the mirror bank $84", 4351, 0x84FD92, 0x5A),
        saveByte("4352: save at $04:FD98", 4352, 0x04FD98, 0x5A),
        saveByte("4352 at 4351's save: nothing", 4352, 0x04FD92, 0x33),
        twoSaves(4351, 0x04FD92),
        twoSaves(4352, 0x04FD98),
        restoreByte("4351: restore at $04:FD9D", 4351, 0x04FD9D, 0x33),
        restoreByte("4352: restore at $04:FDA3", 4352, 0x04FDA3, 0x33),
        restoreByte("4351 at 4352's restore: kept", 4351, 0x04FDA3, 0x5A),
        clearSite("4352: words agree at $03:A285", 4352, 0x03A285, 0x12, true),
        clearSite("4352: words agree at $03:A297", 4352, 0x03A297, 0x12, true),
        clearSite("4352: high bytes differ", 4352, 0x03A285, 0x13, false),
        clearSite("4352: CMP elsewhere", 4352, 0x03A287, 0x12, false),
        clearSite("4351 has no CMP variant", 4351, 0x03A285, 0x12, false),
    });
}

TEST(Family4351, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4351, 4352}); }

}  // namespace family4351_tests
}  // namespace KMRD::testing
