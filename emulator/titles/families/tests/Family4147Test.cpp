// Family 4147: the TSB held until scan line 160, the game looping on the two bytes before it.

#include <gtest/gtest.h>

#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace {

using test::kFlagZ;

// Each of these sets the scan line before the step is taken.
void onLine159For4147(System& sys) { sys.currentLine = 159; }
void onLine160For4147(System& sys) { sys.currentLine = 160; }
void onLine150For4147(System& sys) { sys.currentLine = 150; }
void onLine161For4147(System& sys) { sys.currentLine = 161; }

// TSB $12 at `at`, A = $0101 and the direct-page word $0010 set, from line `prepare`.
TitleCase testAndSet4147(const char* name, uint16_t title, uint32_t at, void (*prepare)(System&), bool runs) {
    // In 16-bit A = $0101 and the word $0010 there is no common bit, so the TSB sets Z and stores
    // $0111, which is the bytes $11, $01. When the TSB is held, PC goes back two bytes to the
    // instruction before it, memory is unchanged, Z stays clear, and a single 2048 is charged.
    return {.name = name,
            .title = title,
            .code = {{at, {0x04, 0x12}}},
            .before = {.a = 0x0101, .pc = at},
            .workRam = {{0x0012, {0x10, 0x00}}},
            .prepare = prepare,
            .expect = {.pc = runs ? (at + 2) & 0xFFFFFF : (at - 2) & 0xFFFFFF, .p = uint8_t(runs ? kFlagZ : 0)},
            .cycles = runs ? std::nullopt : std::optional<int32_t>(2048),
            .memory = {{0x000012, runs ? std::vector<uint8_t>{0x11, 0x01} : std::vector<uint8_t>{0x10, 0x00}}}};
}

TEST(Family4147, Cases) {
    std::vector<TitleCase> cases = {
        testAndSet4147("line 159: back to the instruction before", 4147, 0x008EE0, onLine159For4147, false),
        testAndSet4147("line 159 in the mirror bank", 4147, 0x808EE0, onLine159For4147, false),
        testAndSet4147("line 160: the TSB", 4147, 0x008EE0, onLine160For4147, true),
        testAndSet4147("line 161: back again", 4147, 0x008EE0, onLine161For4147, false),
        testAndSet4147("title 4149 on line 159", 4149, 0x008EE0, onLine159For4147, false),
        testAndSet4147("title 4148 at its address on line 159", 4148, 0x008ECA, onLine159For4147, false),
        testAndSet4147("title 4148 at 4147's address: the TSB", 4148, 0x008EE0, onLine159For4147, true),
        {.name = "the wait: REP #0 and the TSB until line 160",
         .title = 4147,
         .code = {{0x008EDE, {0xC2, 0x00, 0x04, 0x12}}},
         .before = {.a = 0x0101, .pc = 0x008EDE},
         .workRam = {{0x0012, {0x10, 0x00}}},
         .prepare = onLine150For4147,
         .run = untilLeaves(0x008EDE, 0x008EE1),
         .expect = {.pc = 0x008EE2, .p = kFlagZ},
         .line = 160,
         .memory = {{0x000012, {0x11, 0x01}}}},
    };
    runTitleCases(cases);
}

TEST(Family4147, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4147, 4148, 4149}); }

}  // namespace
}  // namespace KMRD::testing
