// The accelerator's ADC, SBC, CMP, CPX, CPY and BIT through the real opcode table: the worked cases of
// add and subtract (binary and decimal, digits above 9 included) and of compares and bit tests as two
// tables; the decimal members against decimal arithmetic on every BCD byte pair and a sample of BCD
// words; and every opcode in every width-mode row against the load of the same addressing mode, which
// must form the same address with the same charges.

#include <random>

#include "emulator/accelerator/tests/KX1Harness.h"
#include "emulator/accelerator/tests/Kx1ModeTwins.h"

namespace KMRD::test {
namespace {

// Every charge in these tables is a multiple of this cost; immediateCase charges one per
// instruction byte.
constexpr int32_t kArithmeticPage = kx1harness::kPage;

// One immediate instruction in row 2 (8-bit) or row 1 (16-bit) from $00:8000, every page at kPage.
struct ImmediateRow {
    const char* name;
    uint8_t opcode;
    // Picks the width-mode row and the operand size: true gives row 1 and a two-byte operand,
    // false gives row 2 and one byte.
    bool wide;
    // m is the immediate operand; when the row is narrow, only its low byte reaches the code.
    uint16_t a, m;
    uint8_t p;  // before: C and D as the case says
    // In 8-bit rows this keeps A's high byte, which the operation must leave alone (as in $5A7F
    // going to $5A80).
    uint16_t aAfter;
    uint8_t pAfter;
};

// Builds the code as the opcode, then m little-endian, with the high byte only when wide. The
// charge is one kArithmeticPage per code byte: a wide SBC # is three bytes, so 3 *
// kArithmeticPage; a narrow one is 2 * kArithmeticPage.
Kx1Case immediateCase(const ImmediateRow& r) {
    Kx1Case c{.name = r.name, .row = r.wide ? 1u : 2u, .before = {.a = r.a, .p = r.p}, .code = {r.opcode, uint8_t(r.m)}};
    if (r.wide) c.code.push_back(uint8_t(r.m >> 8));
    c.after = {.a = r.aAfter, .p = r.pAfter};
    c.cycles = int32_t(c.code.size()) * kArithmeticPage;
    return c;
}

// Converts each row in order; runCases then runs them in that order.
std::vector<Kx1Case> immediateCases(const std::vector<ImmediateRow>& rows) {
    std::vector<Kx1Case> cases;
    for (const ImmediateRow& r : rows) cases.push_back(immediateCase(r));
    return cases;
}

// Short names for the tables, inside each test body (the test files share compile batches).
#define KMRD_KX1_TABLE_NAMES                                                                       \
    [[maybe_unused]] constexpr uint8_t ADC = 0x69, SBC = 0xE9, CMP = 0xC9, CPX = 0xE0, BIT = 0x89; \
    [[maybe_unused]] constexpr uint8_t C = kFlagC, Z = kFlagZ, D = kFlagD, V = kFlagV, N = kFlagN;

using Kx1AddSubtract = Kx1Harness;

// The decimal rows include digits above 9 on purpose, and the expected values are the ones these
// operations give. For example, $0F + $01 with D gives $16, and $A0 - $00 with C gives $40 with V
// set.
TEST_F(Kx1AddSubtract, WorkedCases) {
    // The macro declares the short opcode and flag names as locals, so they stay inside this body
    // and do not reach the other test files in the same batch.
    KMRD_KX1_TABLE_NAMES
    // clang-format off
    runCases(immediateCases({
        {"binary $7F + $01: the high byte stays",   ADC, false, 0x5A7F, 0x01, 0,     0x5A80, V | N},
        {"binary $80 - $01 with C",                 SBC, false, 0x5A80, 0x01, C,     0x5A7F, V | C},
        {"binary 16-bit $FFFF + 1",                 ADC, true,  0xFFFF, 0x0001, 0,   0x0000, C | Z},
        {"binary 16-bit $0000 - $0000 without C",   SBC, true,  0x0000, 0x0000, 0,   0xFFFF, N},
        {"decimal $99 + $01",                       ADC, false, 0x0099, 0x01, D,     0x0000, D | C | Z},
        {"decimal $0F + $01",                       ADC, false, 0x000F, 0x01, D,     0x0016, D},
        {"decimal $FF + $FF with C",                ADC, false, 0x00FF, 0xFF, D | C, 0x0055, D | C | V},
        {"decimal $99 + $99 with C",                ADC, false, 0x0099, 0x99, D | C, 0x0099, D | C | N},
        {"decimal $45 + $38",                       ADC, false, 0x0045, 0x38, D,     0x0083, D | V | N},
        {"decimal 16-bit $9999 + 1",                ADC, true,  0x9999, 0x0001, D,   0x0000, D | C | Z},
        {"decimal 16-bit $1234 + $8765",            ADC, true,  0x1234, 0x8765, D,   0x9999, D | N},
        {"decimal 16-bit $00FF + 1",                ADC, true,  0x00FF, 0x0001, D,   0x0166, D},
        {"decimal $00 - $01",                       SBC, false, 0x0000, 0x01, D | C, 0x0099, D | N},
        {"decimal $10 - $01",                       SBC, false, 0x0010, 0x01, D | C, 0x0009, D | C},
        {"decimal $00 - $00 without C",             SBC, false, 0x0000, 0x00, D,     0x0099, D | N},
        {"decimal $0A - $00",                       SBC, false, 0x000A, 0x00, D | C, 0x00A4, D | N},
        {"decimal $0F - $00",                       SBC, false, 0x000F, 0x00, D | C, 0x00A9, D | N},
        {"decimal $F0 - $00",                       SBC, false, 0x00F0, 0x00, D | C, 0x0090, D | N},
        {"decimal $A0 - $00",                       SBC, false, 0x00A0, 0x00, D | C, 0x0040, D | V},
        {"decimal $00 - $0A",                       SBC, false, 0x0000, 0x0A, D | C, 0x0090, D | N},
        {"decimal 16-bit $0000 - $0001",            SBC, true,  0x0000, 0x0001, D | C, 0x9999, D | N},
        {"decimal 16-bit $1000 - $0001",            SBC, true,  0x1000, 0x0001, D | C, 0x0999, D | C},
        {"decimal 16-bit $000A - 0",                SBC, true,  0x000A, 0x0000, D | C, 0x99A4, D | N},
        {"decimal 16-bit $00A0 - 0",                SBC, true,  0x00A0, 0x0000, D | C, 0x9A40, D | N},
    }));
    // clang-format on
    // An immediate ending at or crossing the bank's end: PC alone wraps, a word's high byte comes from
    // the next bank.
    runCases({
        {.name = "ADC # 8-bit at $12:FFFF", .row = 2, .before = {.a = 0x0001, .pbr = 0x12, .pc = 0xFFFE},
         .code = {ADC, 0x01}, .after = {.a = 0x0002, .pbr = 0x12, .pc = 0x0000}, .cycles = 2 * kArithmeticPage},
        {.name = "SBC # 16-bit at $12:FFFF", .row = 1, .before = {.a = 0x5000, .pbr = 0x12, .pc = 0xFFFE, .p = C},
         .code = {SBC, 0x01, 0x20}, .after = {.a = 0x2FFF, .pbr = 0x12, .pc = 0x0001, .p = C},
         .cycles = 3 * kArithmeticPage},
    });
}

// Decimal arithmetic on values: the number a BCD value stands for, and back.
uint32_t decimalNumber(uint32_t bcd) {
    // Reads nibbles from low to high, weighting each by its decimal place: $1234 gives 4 + 30 +
    // 200 + 1000 = 1234. Zero gives zero because the loop never runs.
    uint32_t n = 0;
    for (uint32_t place = 1; bcd; bcd >>= 4, place *= 10) n += (bcd & 0xF) * place;
    return n;
}
// The inverse of decimalNumber, one decimal digit per nibble: 83 becomes $83, and 9999 becomes
// $9999.
uint32_t bcdOf(uint32_t n) {
    uint32_t bcd = 0;
    for (int shift = 0; n; n /= 10, shift += 4) bcd |= (n % 10) << shift;
    return bcd;
}

// Calls the arithmetic members directly, with D set, rather than going through the opcode table.
// Their results are compared with exact decimal sums of the numbers that the BCD operands stand
// for.
TEST(Kx1AddSubtractDecimal, MembersDoDecimalArithmeticOnBcdOperands) {
    using Cpu = KX1_CPU65816<KX1Core>;
    KX1 k{};
    k.flagD = 1;
    // The expected result is the exact sum or difference reduced modulo 100 or 10000 and converted
    // back to BCD. For subtraction the borrow is 1 - c. Example: SBC $00 - $01 with C=1 gives an
    // exact value of -1, which reduces to (-1 % 100 + 100) % 100 = 99, so the result is $99 with C
    // clear because the exact value is below zero. ADC $99 + $01 with C=0 gives 100, so the result
    // is $00 with C set.
    auto check = [&](auto operation, uint32_t a, uint32_t m, uint8_t c, uint32_t modulus, bool subtract) {
        // A is cleared before each call, so whatever the previous call left in it cannot match or
        // spoil the comparison against the whole k.a.
        k.a = 0;
        k.flagC = c;
        operation(k, a, m);
        const int64_t na = decimalNumber(a), nm = decimalNumber(m);
        const int64_t exact = subtract ? na - nm - (1 - c) : na + nm + c;
        const uint32_t expected = bcdOf(uint32_t((exact % modulus + modulus) % modulus));
        const uint8_t carry = subtract ? exact >= 0 : exact >= modulus;
        if (k.a != expected || k.flagC != carry)
            ADD_FAILURE() << (subtract ? "SBC " : "ADC ") << hexText(a, 4) << ", " << hexText(m, 4) << " with C "
                          << int(c) << ": expected " << hexText(expected, 4) << " C " << int(carry) << ", actual "
                          << hexText(k.a, 4) << " C " << int(k.flagC);
        // Returns false once the test has any failure, so the loops stop at the first mismatch
        // instead of reporting thousands of them.
        return !::testing::Test::HasFailure();
    };
    // Each wrapper narrows its operands to the member's width before the call.
    auto adc8 = [](KX1& x, uint32_t a, uint32_t m) { Cpu::adc8(x, uint8_t(a), uint8_t(m)); };
    auto sbc8 = [](KX1& x, uint32_t a, uint32_t m) { Cpu::sbc8(x, uint8_t(a), uint8_t(m)); };
    auto adc16 = [](KX1& x, uint32_t a, uint32_t m) { Cpu::adc16(x, uint16_t(a), uint16_t(m)); };
    auto sbc16 = [](KX1& x, uint32_t a, uint32_t m) { Cpu::sbc16(x, uint16_t(a), uint16_t(m)); };
    // This loop is exhaustive: 100 × 100 BCD byte pairs, each with C clear and set, makes 20,000
    // inputs, each checked through both ADC and SBC.
    for (uint32_t a = 0; a < 100; ++a)
        for (uint32_t m = 0; m < 100; ++m)
            for (uint8_t c = 0; c < 2; ++c)
                if (!check(adc8, bcdOf(a), bcdOf(m), c, 100, false) || !check(sbc8, bcdOf(a), bcdOf(m), c, 100, true))
                    return;
    // The fixed seed makes the 100,000 sampled word pairs the same on every run.
    std::mt19937 random(121);
    for (int i = 0; i < 100'000; ++i) {
        // A value below 10000, passed through bcdOf, is a four-digit BCD word from $0000 to $9999.
        const uint32_t a = bcdOf(random() % 10000), m = bcdOf(random() % 10000);
        // The carry in is chosen at random as well, so both the carry and the borrow paths are
        // sampled.
        const uint8_t c = uint8_t(random() & 1);
        if (!check(adc16, a, m, c, 10000, false) || !check(sbc16, a, m, c, 10000, true)) return;
    }
}

using Kx1CompareBitTest = Kx1Harness;

TEST_F(Kx1CompareBitTest, WorkedCases) {
    KMRD_KX1_TABLE_NAMES
    // clang-format off
    runCases(immediateCases({
        {"CMP 8-bit $1280 with $80: B takes no part", CMP, false, 0x1280, 0x80, 0,     0x1280, Z | C},
        {"CMP 8-bit $01 with $02",                    CMP, false, 0x0001, 0x02, C,     0x0001, N},
        {"CMP 16-bit $8000 with $0001",               CMP, true,  0x8000, 0x0001, N,   0x8000, C},
        {"CMP 16-bit $0000 with $8000",               CMP, true,  0x0000, 0x8000, C,   0x0000, N},
        {"CMP with D and V: binary, V stays",         CMP, false, 0x0010, 0x09, D | V, 0x0010, D | V | C},
        {"BIT # with A = 0 sets Z alone",             BIT, false, 0x0000, 0xFF, N | V, 0x0000, N | V | Z},
        {"BIT # 16-bit clears Z alone",               BIT, true,  0x8001, 0x0001, V | Z, 0x8001, V},
    }));
    // clang-format on
    const int32_t page = kArithmeticPage, dpIndexPenalty = kx1harness::kIoTime;
    // These cases carry their code bytes explicitly. The width of CPX's operand follows the row's
    // index width (one byte in row 3, two in row 1), and dp,X charges one extra kIoTime on top of
    // its page charges.
    runCases({
        {.name = "CPX # in row 3 reads one byte", .row = 3, .before = {.x = 0x0034}, .code = {CPX, 0x34},
         .after = {.p = Z | C}, .cycles = 2 * page},
        {.name = "CPX # in row 1 reads two bytes", .row = 1, .before = {.x = 0x0034}, .code = {CPX, 0x34, 0x01},
         .after = {.p = N}, .cycles = 3 * page},
        {.name = "BIT dp 8-bit: N and V from the operand", .row = 2, .before = {.a = 0x003F}, .code = {0x24, 0x10},
         .memory = {{0x000010, 0xC0}}, .after = {.p = Z | N | V, .openBus = 0x10}, .cycles = 3 * page},
        {.name = "BIT dp 16-bit operand $4000", .row = 1, .before = {.a = 0x4000, .p = N | Z}, .code = {0x24, 0x10},
         .memory = {{0x000010, 0x00}, {0x000011, 0x40}}, .after = {.p = V, .openBus = 0x10}, .cycles = 4 * page},
        // The open-bus latch: CMP dp,X and CMP long fetch plainly where ADC latches.
        {.name = "CMP dp,X leaves the latch", .row = 2, .before = {.a = 0x0005}, .code = {0xD5, 0x20},
         .memory = {{0x000020, 0x05}}, .after = {.p = Z | C}, .cycles = 3 * page + dpIndexPenalty},
        {.name = "ADC dp,X latches the offset byte", .row = 2, .before = {.a = 0x0005}, .code = {0x75, 0x20},
         .memory = {{0x000020, 0x05}}, .after = {.a = 0x000A, .openBus = 0x20}, .cycles = 3 * page + dpIndexPenalty},
        {.name = "CMP long leaves the latch", .row = 2, .before = {.a = 0x0005}, .code = {0xCF, 0x00, 0x90, 0x7E},
         .memory = {{0x7E9000, 0x06}}, .after = {.p = N}, .cycles = 5 * page},
        {.name = "ADC long latches the bank byte", .row = 2, .before = {.a = 0x0005}, .code = {0x6F, 0x00, 0x90, 0x7E},
         .memory = {{0x7E9000, 0x06}}, .after = {.a = 0x000B, .openBus = 0x7E}, .cycles = 5 * page},
        {.name = "CMP long,X latches the bank byte", .row = 2, .before = {.a = 0x0006, .x = 0x0001},
         .code = {0xDF, 0xFF, 0x8F, 0x7E}, .memory = {{0x7E9000, 0x06}}, .after = {.p = Z | C, .openBus = 0x7E},
         .cycles = 5 * page},
    });
}

// ---- every opcode against the load of its addressing mode

enum class TwinKind : uint8_t { Add, Subtract, CompareA, CompareX, CompareY, BitTest };

// Pairs an opcode with a load (LDA, LDX or LDY) that takes the same operand bytes, so the load's
// run gives the reference address, PC, charges and fetched value.
struct TwinRow {
    uint8_t opcode;
    TwinKind kind;
    uint8_t load;                   // the load of the same addressing mode
    // For an empty operand, the test loop fills in $81 or $81 $92 according to the width.
    std::vector<uint8_t> operand;   // empty: an immediate
    // When set, replaces the load's open-bus value as the expected latch.
    std::optional<uint8_t> latch{}; // set where the latch differs from the load's
};

using Kx1ArithmeticModes = Kx1ModeTwins;

// The flags N V Z C an operation gives at its width, binary, from the register value and the operand.
uint8_t twinFlags(TwinKind kind, uint32_t r, uint32_t m, uint8_t p, bool wide, uint16_t& result) {
    KMRD_KX1_TABLE_NAMES
    const int top = wide ? 15 : 7;
    const uint32_t mask = wide ? 0xFFFF : 0xFF;
    const uint32_t c = p & C;
    // Bits other than N, V, Z and C pass through from p unchanged.
    uint8_t flags = uint8_t(p & ~(N | V | Z | C));
    // N comes from the sign bit, and Z is set when the value masked to the width is zero.
    auto nz = [&](uint32_t value) { return uint8_t((value >> top & 1 ? N : 0) | ((value & mask) == 0 ? Z : 0)); };
    uint32_t out = r;
    switch (kind) {
    case TwinKind::Add:
        out = r + m + c;
        // C is set when the sum passes the mask. V is set when both operands share a sign that the
        // result lacks. Example, narrow: $7F + $01 = $80; ~($7F ^ $01) has bit 7 set and $01 ^ $80
        // = $81 also has bit 7 set, so V is set.
        flags |= uint8_t((out > mask ? C : 0) | ((~(r ^ m) & (m ^ out)) >> top & 1 ? V : 0) | nz(out));
        break;
    case TwinKind::Subtract:
        out = r - m - (1 - c);
        // C means no borrow. V is set when the operands differ in sign and the result's sign
        // differs from r. Example: $80 - $01 with C gives $7F; $80 ^ $01 = $81 and $80 ^ $7F =
        // $FF, so both V and C are set.
        flags |= uint8_t((r >= m + (1 - c) ? C : 0) | (((r ^ m) & (r ^ out)) >> top & 1 ? V : 0) | nz(out));
        break;
    case TwinKind::BitTest:
        // N and V come from the operand's top two bits and Z from r & m; C and all other bits are
        // kept.
        flags = uint8_t((p & ~(N | V | Z)) | (m >> top & 1 ? N : 0) | (m >> (top - 1) & 1 ? V : 0) |
                        ((r & m) == 0 ? Z : 0));
        break;
    default:  // the compares
        // The compares keep V and D and leave out[out is r] unchanged. A wrapped r - m still gives
        // the right N and Z, because nz reads only the sign bit and the masked value.
        flags = uint8_t((p & ~(N | Z | C)) | (r >= m ? C : 0) | nz(r - m));
        break;
    }
    // For the compares and BIT, the result is just r masked.
    result = uint16_t(out & mask);
    return flags;
}

// Each opcode must charge the same cycles, stop at the same PC and latch the same open-bus value
// as its load. Its A, X, Y and P must match twinFlags applied to the value the load fetched.
TEST_F(Kx1ArithmeticModes, EveryOpcodeMatchesTheLoadOfItsMode) {
    KMRD_KX1_TABLE_NAMES
    using enum TwinKind;
    std::vector<TwinRow> rows;
    // The accumulator opcodes sit at fixed distances from LDA: ADC is LDA - $40, SBC is LDA + $40
    // and CMP is LDA + $20. So LDA # $A9 gives ADC $69, SBC $E9 and CMP $C9.
    for (const TwinAccumulatorMode& mode : twinAccumulatorModes()) {
        // LDA (dp) keeps d latched; the others of (dp) latch the pointer's high byte.
        const std::optional<uint8_t> pointerLatch =
            mode.load == 0xB2 ? std::optional<uint8_t>(0x34) : std::nullopt;
        rows.push_back({uint8_t(mode.load - 0x40), Add, mode.load, mode.operand, pointerLatch});
        rows.push_back({uint8_t(mode.load + 0x40), Subtract, mode.load, mode.operand, pointerLatch});
        // CMP dp,X and CMP long fetch plainly: the latch keeps the value it had.
        const bool plain = mode.load == 0xB5 || mode.load == 0xAF;
        rows.push_back({uint8_t(mode.load + 0x20), CompareA, mode.load, mode.operand,
                        plain ? std::optional<uint8_t>(0xEE) : pointerLatch});
    }
    // CPX and CPY are paired with LDX and LDY in the immediate, dp and absolute modes. The five
    // BIT modes are paired with the LDA of the same mode.
    const std::vector<TwinRow> others = {
        {0xE0, CompareX, 0xA2, {}}, {0xE4, CompareX, 0xA6, {0x20}}, {0xEC, CompareX, 0xAE, {0x56, 0x34}},
        {0xC0, CompareY, 0xA0, {}}, {0xC4, CompareY, 0xA4, {0x20}}, {0xCC, CompareY, 0xAC, {0x56, 0x34}},
        {0x89, BitTest, 0xA9, {}}, {0x24, BitTest, 0xA5, {0x20}}, {0x2C, BitTest, 0xAD, {0x56, 0x34}},
        {0x34, BitTest, 0xB5, {0x20}}, {0x3C, BitTest, 0xBD, {0x56, 0x34}}};
    rows.insert(rows.end(), others.begin(), others.end());
    // The 11 rows here plus three per accumulator mode make 56, which requires
    // twinAccumulatorModes to yield 15 modes.
    ASSERT_EQ(rows.size(), 56u);

    // Each row runs in all four width-mode rows, with P either clear or holding C, V and N. This
    // checks both the carry in and that flags outside each operation's set are kept.
    for (const TwinRow& r : rows)
        for (unsigned row = 0; row < 4; ++row)
            for (uint8_t p : {uint8_t(0), uint8_t(C | V | N)}) {
                const bool onIndex = r.kind == CompareX || r.kind == CompareY;
                // CPX and CPY follow the index width; every other opcode follows A's width.
                const bool wide = onIndex ? !rowHasNarrowIndex(row) : rowHasWideA(row);
                std::vector<uint8_t> operand = r.operand;
                // An immediate's length must match the width. $81 has the narrow sign bit set.
                if (operand.empty()) operand = wide ? std::vector<uint8_t>{0x81, 0x92} : std::vector<uint8_t>{0x81};
                std::vector<uint8_t> loadCode = {r.load}, code = {r.opcode};
                loadCode.insert(loadCode.end(), operand.begin(), operand.end());
                code.insert(code.end(), operand.begin(), operand.end());
                // Both runs start from the same state. The load's run supplies the operand value
                // (in A, X or Y) along with the reference PC, charges and latch.
                const TwinOutcome load = run(loadCode, row, p);
                const TwinOutcome actual = run(code, row, p);

                const uint16_t before = r.kind == CompareX ? kX : r.kind == CompareY ? kY : kA;
                const uint16_t mask = wide ? 0xFFFF : 0xFF;
                const uint16_t loaded = r.kind == CompareX ? load.x : r.kind == CompareY ? load.y : load.a;
                uint16_t result = 0;
                uint8_t flags = twinFlags(r.kind, before & mask, loaded & mask, p, wide, result);
                // BIT # changes only Z, so N and V revert to their values in p.
                if (r.opcode == BIT) flags = uint8_t((p & ~Z) | (flags & Z));  // BIT # changes Z alone
                // Add and subtract replace only the masked part of A, so in 8-bit rows kA's high
                // byte stays. Compares and BIT leave A at kA.
                const uint16_t aAfter = r.kind == Add || r.kind == Subtract
                                            ? uint16_t((kA & ~mask) | result)
                                            : kA;
                // The latch defaults to what the load left behind.
                const uint8_t openBus = r.latch.value_or(load.openBus);
                // The M and X bits are taken from the run itself, because p here holds no width
                // bits and twinFlags passes p's bits through.
                const uint8_t widthBits = uint8_t(actual.p & (kFlagM | kFlagX));
                const std::string where = "opcode " + hexText(r.opcode, 2) + " in row " + std::to_string(row) +
                                          " with P " + hexText(p, 2);
                EXPECT_EQ(actual.cycles, load.cycles) << where;
                EXPECT_EQ(actual.pc, load.pc) << where;
                EXPECT_EQ(actual.openBus, openBus) << where;
                EXPECT_EQ(actual.a, aAfter) << where;
                // X and Y must stay at their starting values, even for CPX and CPY.
                EXPECT_EQ(actual.x, kX) << where;
                EXPECT_EQ(actual.y, kY) << where;
                EXPECT_EQ(actual.p, uint8_t(flags | widthBits)) << where;
            }
}

#undef KMRD_KX1_TABLE_NAMES

}  // namespace
}  // namespace KMRD::test
