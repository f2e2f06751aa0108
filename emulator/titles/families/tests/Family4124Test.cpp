// Family 4124: the LDA # that sets bit 6 of A on one game state, at each title's address.

#include <gtest/gtest.h>

#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace {

using test::kFlagN;
using test::kFlagZ;
using test::kM8;

// Bank-0 work RAM $0010, $0011, $04C6, $00B0 and $001C holding the state; `last` is the byte at $001C.
std::vector<WorkRamBytes> gameState4124(uint8_t last) {
    // Four entries hold five bytes: the first writes 9 to $0010 and 0 to $0011. The cases take 22
    // at $001C as the matching state and 23 as one byte off.
    return {{0x0010, {9, 0}}, {0x04C6, {3}}, {0x00B0, {0}}, {0x001C, {last}}};
}

// Builds an 8-bit case from A = $0012 with Z set. When aAfter is $0052, only bit 6 was set ($12 |
// $40 = $52), so N and Z keep their values. Any other value is taken as the load of $80, which
// sets N and clears Z. PC moves two bytes, kept to 24 bits.
TitleCase loadAt4124(const char* name, uint16_t title, uint32_t address, uint8_t last, uint16_t aAfter) {
    return {.name = name,
            .title = title,
            .code = {{address, {0xA9, 0x80}}},
            .before = {.a = 0x0012, .pc = address, .p = kM8 | kFlagZ},
            .workRam = gameState4124(last),
            .expect = {.a = aAfter, .pc = (address + 2) & 0xFFFFFF,
                       .p = uint8_t(aAfter == 0x0052 ? kM8 | kFlagZ : kM8 | kFlagN)}};
}

TEST(Family4124, Cases) {
    std::vector<TitleCase> cases = {
        // Only bit 6 of A changes: N and Z keep their values, and nothing past the opcode fetch is charged.
        {.name = "the five bytes match: bit 6 set instead of the load",
         .title = 4124,
         .code = {{0x02A513, {0xA9, 0x80}}},
         .before = {.a = 0x0012, .pc = 0x02A513, .p = kM8 | kFlagZ},
         .workRam = gameState4124(22),
         .expect = {.a = 0x0052, .pc = 0x02A515},
         .cycles = 2048},
        {.name = "one byte off: the load as usual",
         .title = 4124,
         .code = {{0x02A513, {0xA9, 0x80}}},
         .before = {.a = 0x0012, .pc = 0x02A513, .p = kM8 | kFlagZ},
         .workRam = gameState4124(23),
         .expect = {.a = 0x0080, .pc = 0x02A515, .p = kM8 | kFlagN},
         .cycles = 2 * 2048},
        {.name = "16-bit A: the low byte's bit 6, PC over one operand byte",
         .title = 4124,
         .code = {{0x02A513, {0xA9, 0x80, 0x00}}},
         .before = {.a = 0x1212, .pc = 0x02A513},
         .workRam = gameState4124(22),
         .expect = {.a = 0x1252, .pc = 0x02A515}},
    };
    // Bank $82 still sets the bit. Titles 4125 to 4127 set it only at their own addresses, 4128
    // shares 4124's address, and 4125 at 4124's address does the plain load.
    cases.push_back(loadAt4124("the mirror bank (23-bit form)", 4124, 0x82A513, 22, 0x0052));
    cases.push_back(loadAt4124("title 4125 at its address", 4125, 0x02A506, 22, 0x0052));
    cases.push_back(loadAt4124("title 4126 at its address", 4126, 0x02A52B, 22, 0x0052));
    cases.push_back(loadAt4124("title 4127 at its address", 4127, 0x02A40A, 22, 0x0052));
    cases.push_back(loadAt4124("title 4128 at 4124's address", 4128, 0x02A513, 22, 0x0052));
    cases.push_back(loadAt4124("title 4125 at 4124's address: the load", 4125, 0x02A513, 22, 0x0080));
    cases.push_back(loadAt4124("the first byte off", 4124, 0x02A513, 22, 0x0052));
    // The appended entry makes $0010 hold 8 instead of 9, so the state no longer matches, and the
    // expectation is replaced by that of the load.
    cases.back().workRam.push_back({0x0010, {8}});
    cases.back().expect = {.a = 0x0080, .pc = 0x02A515, .p = kM8 | kFlagN};
    runTitleCases(cases);
}

TEST(Family4124, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    // Covers the five titles used in the cases above.
    expectVariantsDefaultEquivalent({4124, 4125, 4126, 4127, 4128});
}

}  // namespace
}  // namespace KMRD::testing
