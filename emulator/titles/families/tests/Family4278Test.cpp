// Family 4278: the forced branch and the skipped stretch by their pass counts, the scratch bytes moved
// into the arithmetic unit and back, and title 4280's word of text.

#include <gtest/gtest.h>

#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4278_tests {

using test::kFlagN;
using test::kFlagZ;
using test::kM8;

// Used as a case's prepare hook, this sets both pass counters before the single step runs. That
// lets a case start at any point in the branch and skip sequence without replaying earlier passes.
template <uint32_t Branch, uint32_t Skip> void counts(System& sys) {
    sys.titleHooks.t4278_branchCount = Branch;
    sys.titleHooks.t4278_skipCount = Skip;
}

// These two checks compare the counters after the step. The cases show the two counters reset each
// other: a branch pass expects the skip count back at 0, and skipPass always expects a branch
// count of 0.
std::vector<HookValue> countsAfter(int64_t branch, int64_t skip) {
    return {KMRD_HOOK_FIELD(t4278_branchCount, branch), KMRD_HOOK_FIELD(t4278_skipCount, skip)};
}

// BNE +5 at `at` with X $3456; taken it ends at `at` + 7.
TitleCase branchPass(const char* name, uint16_t title, uint32_t at, void (*prepare)(System&), uint8_t pBefore,
                     RegistersAfter expect, int64_t branchAfter, int64_t skipAfter) {
    // The BNE operand is $05, so a taken branch lands at `at` + 2 + 5 = `at` + 7 and a
    // fall-through at `at` + 2. The caller spells out the whole expected register state, because
    // some passes rewrite X and P and others leave them alone.
    return {.name = name,
            .title = title,
            .code = {{at, {0xD0, 0x05}}},
            .before = {.x = 0x3456, .pc = at, .p = pBefore},
            .prepare = prepare,
            .expect = expect,
            .hooks = countsAfter(branchAfter, skipAfter)};
}

// LDA $10 at `at` (8-bit A, $10 holding $9C); run, it ends at `at` + 2 with A $129C.
TitleCase skipPass(const char* name, uint16_t title, uint32_t at, void (*prepare)(System&), bool jumps,
                   int64_t skipAfter) {
    // With 8-bit A, the load replaces only the low byte. $1200 becomes $129C, and N is set because
    // bit 7 of $9C is set.
    const RegistersAfter ran = {.a = 0x129C, .pc = at + 2, .p = kM8 | kFlagN};
    // The jump target keeps the bank of `at`, so a case in mirror bank $82 expects $82:ED7B rather
    // than $02:ED7B.
    const RegistersAfter jumped = {.pc = (at & 0xFF0000) | 0xED7B};
    return {.name = name,
            .title = title,
            .code = {{at, {0xA5, 0x10}}},
            .before = {.a = 0x1200, .pc = at, .p = kM8},
            .workRam = {{0x0010, {0x9C}}},
            .prepare = prepare,
            .expect = jumps ? jumped : ran,
            .hooks = countsAfter(0, skipAfter)};
}

// Read together, the branch cases trace the pass sequence. Pass 1 clears X's low byte and sets Z,
// so BNE falls through. Passes 2 to 4 put 1 in X's low byte and clear Z and N, so BNE is taken.
// From pass 5 the incoming flags decide again. A count of $FFFFFFFF, or the power-on state with no
// prepare hook, comes out at 200.
TEST(Family4278, ForcedBranchAndSkippedStretch) {
    // kTaken is $00:A107 and kFallThrough is $00:A102.
    constexpr uint32_t kBranch = 0x00A100, kTaken = kBranch + 7, kFallThrough = kBranch + 2;
    runTitleCases({
        branchPass("power-on: the counts are 255, flags and X left, 200 stored", 4278, kBranch, nullptr, 0,
                   {.pc = kTaken}, 200, 0),
        branchPass("first pass after the skip: X low 0, Z set, N cleared, not taken", 4278, kBranch,
                   counts<0, 7>, kFlagN, {.x = 0x3400, .pc = kFallThrough, .p = kFlagZ}, 1, 0),
        branchPass("second pass: X low 1, Z cleared, taken", 4278, kBranch, counts<1, 0>, kFlagZ,
                   {.x = 0x3401, .pc = kTaken, .p = 0}, 2, 0),
        branchPass("fourth pass: still taken", 4280, kBranch, counts<3, 0>, kFlagZ | kFlagN,
                   {.x = 0x3401, .pc = kTaken, .p = 0}, 4, 0),
        branchPass("fifth pass: the flags decide again", 4278, kBranch, counts<4, 0>, kFlagZ,
                   {.pc = kFallThrough}, 5, 0),
        branchPass("a count above 200 from a state ends at 200", 4278, kBranch,
                   counts<0xFFFFFFFF, 0xFFFFFFFF>, 0, {.pc = kTaken}, 200, 0),
        branchPass("4279 at its own address", 4279, 0x00A0E2, counts<0, 0>, 0,
                   {.x = 0x3400, .pc = 0x00A0E4, .p = kFlagZ}, 1, 0),
        branchPass("4279 at 4278's address: nothing", 4279, kBranch, counts<0, 3>, 0, {.pc = kTaken}, 0, 3),
        branchPass("in the mirror bank $80 (23-bit form)", 4278, 0x80A100, counts<0, 0>, 0,
                   {.x = 0x3400, .pc = 0x80A102, .p = kFlagZ}, 1, 0),
        skipPass("first pass after a branch pass: the load runs", 4278, 0x02ED39, counts<9, 0>, false, 1),
        skipPass("second pass: jumps to $02:ED7B", 4278, 0x02ED39, counts<0, 1>, true, 2),
        skipPass("third pass: jumps", 4279, 0x02ED39, counts<0, 2>, true, 3),
        skipPass("fourth pass: the load runs", 4278, 0x02ED39, counts<0, 3>, false, 4),
        skipPass("in the mirror bank $82: jumps within its bank", 4280, 0x82ED39, counts<0, 1>, true, 2),
        skipPass("a count above 200 from a state ends at 200", 4278, 0x02ED39, counts<0, 0xFFFFFFFF>, false,
                 200),
    });
}

// The arithmetic unit's seven bytes in the order they are moved.
HookValue unitField(const char* name, int64_t (*read)(const System&), int64_t value) {
    // The readers passed in are captureless lambdas, which convert to the plain function pointer
    // this parameter takes.
    return {name, read, value};
}
// Together the four fields hold seven bytes: two 16-bit words, one byte, then one word, read
// little-endian from the scratch area. For example, scratch bytes $11 $22 $33 $44 $55 $66 $77 give
// a dividend of $2211, a quotient of $4433, a multiplicand of $55 and a product of $7766.
std::vector<HookValue> unitHolds(int64_t dividend, int64_t quotient, int64_t multiplicand, int64_t product) {
    return {
        unitField(
            "dividend", [](const System& s) -> int64_t { return s.dividend; }, dividend),
        unitField(
            "quotient", [](const System& s) -> int64_t { return s.quotient; }, quotient),
        unitField(
            "multiplicand", [](const System& s) -> int64_t { return s.multiplicand; }, multiplicand),
        unitField(
            "productOrRemainder", [](const System& s) -> int64_t { return s.productOrRemainder; }, product)};
}

// Each byte is distinct, so the write-back expected at $0000 ($A1 $B2 $C3 $D4 $E5 $F6 $07) shows
// exactly where each field's low and high bytes land.
void unitPreset(System& sys) {
    sys.dividend = 0xB2A1;
    sys.quotient = 0xD4C3;
    sys.multiplicand = 0xE5;
    sys.productOrRemainder = 0x07F6;
}

// These seven distinct bytes make any misplaced or swapped byte show up in the unit fields or in
// the memory written back.
const std::vector<uint8_t> kScratch4278 = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};

// In each returning case the stack at $01F1 holds $1234, so the return pops it, adds 1 to reach
// $1235, and raises S by 2. In the round trip the stack first holds $DF53, so the save returns
// into the restore at $00:DF54. The restore then returns to $1235 with S raised by 4, and scratch
// memory still holds its original bytes.
TEST(Family4278, ScratchBytesMoveIntoTheArithmeticUnitAndBack) {
    runTitleCases({
        {.name = "LDA dp at $00:DFF5: returns, the seven bytes in the unit, the load not done",
         .title = 4278,
         .code = {{0x00DFF5, {0xA5, 0x40}}},
         .before = {.a = 0x0101, .s = 0x01F0, .pc = 0x00DFF5},
         .workRam = {{0x0000, kScratch4278}, {0x01F1, {0x34, 0x12}}},
         .expect = {.s = 0x01F2, .pc = 0x001235},
         .hooks = unitHolds(0x2211, 0x4433, 0x55, 0x7766)},
        {.name = "LDY abs at $00:DF36 (4279): returns, the unit's bytes written back",
         .title = 4279,
         .code = {{0x00DF36, {0xAC, 0x00, 0x10}}},
         .before = {.y = 0x0202, .s = 0x01F0, .pc = 0x00DF36},
         .workRam = {{0x01F1, {0x34, 0x12}}},
         .prepare = unitPreset,
         .expect = {.s = 0x01F2, .pc = 0x001235},
         .memory = {{0x000000, {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07}}},
         .hooks = unitHolds(0xB2A1, 0xD4C3, 0xE5, 0x07F6)},
        {.name = "save returning into restore: the bytes round-trip, nothing divided or multiplied",
         .title = 4280,
         .code = {{0x00DFF5, {0xA5, 0x40}}, {0x00DF54, {0xAC, 0x00, 0x10}}},
         .before = {.s = 0x01F0, .pc = 0x00DFF5},
         .workRam = {{0x0000, kScratch4278}, {0x01F1, {0x53, 0xDF, 0x34, 0x12}}},
         .run = instructions(2),
         .expect = {.s = 0x01F4, .pc = 0x001235},
         .memory = {{0x000000, kScratch4278}},
         .hooks = unitHolds(0x2211, 0x4433, 0x55, 0x7766)},
        {.name = "4278's save address on 4279: the load runs",
         .title = 4279,
         .code = {{0x00DFF5, {0xA5, 0x40}}},
         .before = {.a = 0x0101, .s = 0x01F0, .pc = 0x00DFF5},
         .workRam = {{0x0040, {0x00, 0x80}}},
         .expect = {.a = 0x8000, .pc = 0x00DFF7, .p = kFlagN}},
    });
}

// LDA [$25],Y at $00:E15A (8-bit A): the pointer at $0025 plus Y points at `at` (work RAM offset),
// which holds `before`, the word, `after`.
TitleCase textCase(const char* name, uint16_t title, uint32_t pointer, uint16_t y, uint32_t at,
                   uint8_t before, uint8_t after, bool replaced) {
    // In the replaced cases the word's first byte changes from $50 to $54, both in A and in
    // memory. Every other byte, including the neighbours `before` and `after`, is expected
    // unchanged.
    const uint8_t first = replaced ? 0x54 : 0x50;
    // The pointer is stored as three little-endian bytes at $0025. The eight bytes written start
    // one before `at`, so `before` sits just ahead of the word and `after` right behind it. They
    // are checked in bank $7E at the same offsets.
    return {.name = name,
            .title = title,
            .code = {{0x00E15A, {0xB7, 0x25}}},
            .before = {.y = y, .pc = 0x00E15A, .p = kM8},
            .workRam = {{0x0025, {uint8_t(pointer), uint8_t(pointer >> 8), uint8_t(pointer >> 16)}},
                        {at - 1, {before, 0x50, 0x6F, 0x67, 0x72, 0x6F, 0x6D, after}}},
            .expect = {.a = first, .pc = 0x00E15C, .p = kM8},
            .memory = {{0x7E0000 + at - 1, {before, first, 0x6F, 0x67, 0x72, 0x6F, 0x6D, after}}}};
}

// In the carry case, $7E:FFF0 + $F reaches offset $FFFF. The word's later bytes therefore run past
// the end of bank $7E and into bank $7F, which is still work RAM.
TEST(Family4278, Title4280ReplacesOneWordOfText) {
    runTitleCases({
        textCase("after a space, before a comma: replaced", 4280, 0x7E2000, 0x0010, 0x2010, ' ', ',', true),
        textCase("after a letter: kept", 4280, 0x7E2000, 0x0010, 0x2010, 'e', ',', false),
        textCase("before a lower-case letter: kept", 4280, 0x7E2000, 0x0010, 0x2010, ' ', 's', false),
        textCase("before an upper-case letter: kept", 4280, 0x7E2000, 0x0010, 0x2010, '.', 'S', false),
        textCase("after '{' (bit 5 cleared: '[', past the letters): replaced", 4280, 0x7E2000, 0x0010, 0x2010,
                 '{', '!', true),
        textCase("pointer + Y carries into the next bank: $7E:FFF0 + $F", 4280, 0x7EFFF0, 0x000F, 0xFFFF, ' ',
                 ' ', true),
        textCase("4278 has no such variant", 4278, 0x7E2000, 0x0010, 0x2010, ' ', ',', false),
    });
}

// This plain TEST has no fixture TearDown, so it puts the built-in title families back in use
// itself, as the other families' fixtures do.
TEST(Family4278, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4278, 4279, 4280});
    titles::useTitleFamilies(titles::builtInTitleFamilies());
}

} // namespace family4278_tests
} // namespace KMRD::testing
