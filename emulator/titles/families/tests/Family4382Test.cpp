// Family 4382 (title 4382): the palette entry recoloured at the BRA at $00:F981 while the screen's
// words and colours are in place.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/titles/families/Family4382.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4382_tests {

constexpr uint16_t kDirectPage = 0x0100;
const std::vector<uint8_t> kUntouched = {0xAA, 0xAA};

struct Screen {
    uint16_t word2 = 0x7D00;     // bank-0 word at D + 2
    int referenceByteOff = -1;   // one byte of the 32 changed
    uint16_t index = 0x0123;     // the word at DBR:$7D00
};

// BRA +0 at `at`, DBR $7E, D $0100, the screen's bytes in work RAM; `written` is DBR:$7D5E after.
TitleCase recolour(const char* name, uint32_t at, const Screen& screen, std::vector<uint8_t> written,
                   uint16_t d = kDirectPage) {
    std::vector<uint8_t> reference(titles::family4382Reference.begin(), titles::family4382Reference.end());
    if (screen.referenceByteOff >= 0) reference[size_t(screen.referenceByteOff)] ^= 0x01;
    return {.name = rowName(name),
            .title = 4382,
            .map = TitleMap::Accelerator,
            .code = {{at, {0x80, 0x00}}},
            .before = {.d = d, .dbr = 0x7E, .pc = at},
            .workRam = {{kDirectPage, {0x00, 0x7B, uint8_t(screen.word2), uint8_t(screen.word2 >> 8)}},
                        {0x7B40, reference},
                        {0x7D00, {uint8_t(screen.index), uint8_t(screen.index >> 8)}},
                        {0x7D5E, kUntouched}},
            .expect = {.pc = (at & 0xFF0000) | uint16_t(at + 2)},
            .memory = {{0x7E7D5E, std::move(written)}}};
}

TEST(Family4382, Cases) {
    // Entry 3 of the table is $019F.
    const std::vector<uint8_t> entry3 = {0x9F, 0x01};
    runTitleCases({
        recolour("the screen up, index word $0123: entry 3", 0x00F981, {}, entry3),
        recolour("in the mirror bank $80", 0x80F981, {}, entry3),
        recolour("index word $001F: entry 31 ($3C1F)", 0x00F981, {.index = 0x001F}, {0x1F, 0x3C}),
        recolour("the word at D + 2 is $7D01: nothing", 0x00F981, {.word2 = 0x7D01}, kUntouched),
        recolour("first reference byte off: nothing", 0x00F981, {.referenceByteOff = 0}, kUntouched),
        recolour("last reference byte off: nothing", 0x00F981, {.referenceByteOff = 31}, kUntouched),
        recolour("a BRA elsewhere: nothing", 0x00F983, {}, kUntouched),
        // D on the picture unit's registers: the words are not host memory and are not read.
        recolour("D words on the I/O page: nothing", 0x00F981, {}, kUntouched, 0x2100),
    });
}

TEST(Family4382, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4382}); }

}  // namespace family4382_tests
}  // namespace KMRD::testing
