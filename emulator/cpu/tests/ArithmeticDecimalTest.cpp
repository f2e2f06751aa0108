// ADC and SBC arithmetic: the decimal and binary edge cases as one table, adc8/sbc8 against a
// digit-by-digit reference over every (a, m, C) in both D modes, adc16/sbc16 against it on a large
// sample, and every ADC/SBC opcode against the four members on a sampled input table (with the
// decimal path costing exactly what the binary path costs).

#include <cstdio>
#include <random>

#include "emulator/cpu/tests/AluLayout.h"
#include "emulator/cpu/tests/ArithmeticRows.h"

namespace KMRD::test {
namespace {

using namespace alu;

// Holds the result masked to the tested width plus the C, V, N and Z flags, each 0 or 1;
// operator== below compares all five fields.
struct Result {
    uint32_t r;
    uint8_t c, v, n, z;
};

// Reads the sign bit at the given width, so at 8 bits $80 gives 1 and $7F gives 0.
bool negative(uint32_t value, int bits) { return (value >> (bits - 1)) & 1; }

// The rules written out on decimal digits, with plain ints and explicit modulo arithmetic.
Result referenceAdd(uint32_t a, uint32_t m, int c, bool decimal, int bits) {
    // A width has one decimal digit per nibble, so 8 bits gives two digits and 16 bits gives four.
    const int digits = bits / 4;
    const uint32_t modulus = 1u << bits;
    uint32_t r;
    int carry;
    if (!decimal) {
        const uint32_t s = a + m + uint32_t(c);
        r = s % modulus;
        carry = s >= modulus;
    } else {
        // Each nibble sum includes the carry in. Input nibbles above 9 are not clamped, so $A0+$00
        // gives a low digit of 0, then a high digit of 10, which becomes 0 with a carry. The
        // result is $00 with C, as the EdgeCases row expects.
        int k = c;
        r = 0;
        uint32_t place = 1;
        for (int i = 0; i < digits; ++i) {
            int t = int((a / place) % 16) + int((m / place) % 16) + k;
            if (t > 9) {
                // t can reach 15+15+1 = 31, so the extra modulo keeps the digit in one nibble: 31
                // becomes 21 and then 5. For $0F+$01, 16 becomes 6 with a carry, which gives $16.
                t = (t - 10) % 16;
                k = 1;
            } else {
                k = 0;
            }
            r += uint32_t(t) * place;
            place *= 16;
        }
        carry = k;
    }
    // V is taken from the decimal-adjusted r. For $79+$01 in decimal the result is $80: both
    // operands are positive and r is negative, so V = 1.
    const bool v = negative(a, bits) == negative(m, bits) && negative(r, bits) != negative(m, bits);
    return {r, uint8_t(carry), uint8_t(v), uint8_t(negative(r, bits)), uint8_t(r == 0)};
}

Result referenceSubtract(uint32_t a, uint32_t m, int c, bool decimal, int bits) {
    const int digits = bits / 4;
    const long modulus = 1L << bits;
    uint32_t r;
    int carry;
    if (!decimal) {
        // C++ % keeps the sign of s, so the double modulo folds a negative difference back into
        // range. For $00-$01 with C = 1, s is -1, which gives $FF with carry 0 (a borrow).
        const long s = long(a) - long(m) - long(1 - c);
        r = uint32_t(((s % modulus) + modulus) % modulus);
        carry = s >= 0;
    } else {
        // Nibble differences are kept modulo 256, not 16. A borrowed digit therefore stays above 9
        // (for example 255) and the adjustment loop below catches it.
        int t[4] = {};
        long place = 1;
        for (int i = 0; i < digits; ++i) {
            t[i] = ((int((a / place) % 16) - int((m / place) % 16)) % 256 + 256) % 256;
            place *= 16;
        }
        // With C clear, the incoming borrow is taken from the low digit before any adjustment.
        if (c == 0) t[0] = (t[0] - 1 + 256) % 256;
        carry = 1;
        // A digit above 9 gains 10 and borrows from the next digit, and a borrow out of the top
        // digit clears carry. For $00-$01: t0 = 255 becomes 9 and t1 becomes 255, then t1 becomes
        // 9 with carry 0, giving $99.
        for (int i = 0; i < digits; ++i) {
            if (t[i] > 9) {
                t[i] = (t[i] + 10) % 256;
                if (i == digits - 1)
                    carry = 0;
                else
                    t[i + 1] = (t[i + 1] - 1 + 256) % 256;
            }
        }
        long sum = 0;
        place = 1;
        for (int i = 0; i < digits; ++i, place *= 16) sum += t[i] * place;
        // Adjusted digits can exceed 15 and spill into the next place. For $0F-$00: t0 = 25 and t1
        // = 9, so 25 + 144 = $A9. The modulo drops anything past the top digit.
        r = uint32_t(sum % modulus);
    }
    // V is taken from the adjusted r: the operands differ in sign and the result's sign differs
    // from a's.
    const bool v = negative(a, bits) != negative(m, bits) && negative(r, bits) != negative(a, bits);
    return {r, uint8_t(carry), uint8_t(v), uint8_t(negative(r, bits)), uint8_t(r == 0)};
}

enum class Op : uint8_t { Adc, Sbc };

// Calls the arithmetic members directly on the system rather than through an opcode, so no fetch
// or timing is involved.
class Arithmetic : public AluHarness {
protected:
    // Runs one of the four members on the CPU and returns A (at the width) and the flags.
    Result member(Op op, int bits, uint32_t a, uint32_t m, int c, bool decimal, uint16_t aBefore = 0) {
        // Presetting all of A lets callers check that the 8-bit members leave the high byte (B)
        // alone.
        sys->a = aBefore;
        sys->flagC = uint8_t(c);
        sys->flagD = decimal;
        // V, N and Z are cleared first, so a member that never writes one of them shows up as a
        // mismatch wherever the reference sets it.
        sys->flagV = sys->flagN = sys->flagZ = 0;
        if (op == Op::Adc)
            bits == 8 ? sys->adc8(a, m) : sys->adc16(a, m);
        else
            bits == 8 ? sys->sbc8(a, m) : sys->sbc16(a, m);
        // At 8 bits only the low byte is the result; the high byte is B and is checked separately.
        const uint32_t r = bits == 8 ? sys->a & 0xFFu : sys->a;
        return {r, sys->flagC, sys->flagV, sys->flagN, sys->flagZ};
    }
};

// Formats a Result for failure messages, printing r as four hex digits at both widths.
std::string text(const Result& r) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "r=%04X C=%d V=%d N=%d Z=%d", r.r, r.c, r.v, r.n, r.z);
    return buffer;
}

// Exact equality on all five fields. The exhaustive and sampled tests below rely on it.
bool operator==(const Result& x, const Result& y) {
    return x.r == y.r && x.c == y.c && x.v == y.v && x.n == y.n && x.z == y.z;
}

TEST_F(Arithmetic, EdgeCases) {
    struct Row {
        const char* name;
        Op op;
        int bits;
        bool decimal;
        int c;
        uint32_t a, m, r;
        int carry;
        int v;  // -1: not checked
    };
    // N and Z are not listed per row; the loop derives them from the expected r. A v of -1 skips
    // the V check.
    const Row rows[] = {
        {"dec $99+$01", Op::Adc, 8, true, 0, 0x99, 0x01, 0x00, 1, 0},
        {"dec $79+$01", Op::Adc, 8, true, 0, 0x79, 0x01, 0x80, 0, 1},
        {"dec $50+$50", Op::Adc, 8, true, 0, 0x50, 0x50, 0x00, 1, 0},
        {"bin $50+$50", Op::Adc, 8, false, 0, 0x50, 0x50, 0xA0, 0, 1},
        {"dec $09+$09", Op::Adc, 8, true, 0, 0x09, 0x09, 0x18, 0, -1},
        {"dec $0F+$01", Op::Adc, 8, true, 0, 0x0F, 0x01, 0x16, 0, -1},
        {"dec $1A+$00", Op::Adc, 8, true, 0, 0x1A, 0x00, 0x20, 0, -1},
        {"dec $A0+$00", Op::Adc, 8, true, 0, 0xA0, 0x00, 0x00, 1, -1},
        {"dec $FF+$FF+C", Op::Adc, 8, true, 1, 0xFF, 0xFF, 0x55, 1, 1},
        {"dec $9999+$0001", Op::Adc, 16, true, 0, 0x9999, 0x0001, 0x0000, 1, -1},
        {"dec $0999+$0001", Op::Adc, 16, true, 0, 0x0999, 0x0001, 0x1000, 0, -1},
        {"dec $FFFF+$0001", Op::Adc, 16, true, 0, 0xFFFF, 0x0001, 0x6666, 1, -1},
        {"dec $00-$01", Op::Sbc, 8, true, 1, 0x00, 0x01, 0x99, 0, -1},
        {"dec $10-$01", Op::Sbc, 8, true, 1, 0x10, 0x01, 0x09, 1, -1},
        {"dec $80-$01", Op::Sbc, 8, true, 1, 0x80, 0x01, 0x79, 1, 1},
        {"dec $00-$00 C clear", Op::Sbc, 8, true, 0, 0x00, 0x00, 0x99, 0, -1},
        {"dec $0F-$00", Op::Sbc, 8, true, 1, 0x0F, 0x00, 0xA9, 0, -1},
        {"dec $1A-$00", Op::Sbc, 8, true, 1, 0x1A, 0x00, 0x14, 1, -1},
        {"dec $A0-$00", Op::Sbc, 8, true, 1, 0xA0, 0x00, 0x40, 0, 1},
        {"dec $00-$0A", Op::Sbc, 8, true, 1, 0x00, 0x0A, 0x90, 0, -1},
        {"dec $0000-$0001", Op::Sbc, 16, true, 1, 0x0000, 0x0001, 0x9999, 0, -1},
        {"dec $1000-$0001", Op::Sbc, 16, true, 1, 0x1000, 0x0001, 0x0999, 1, -1},
        {"dec $000F-$0000", Op::Sbc, 16, true, 1, 0x000F, 0x0000, 0x99A9, 0, -1},
        {"bin $7F+$01", Op::Adc, 8, false, 0, 0x7F, 0x01, 0x80, 0, 1},
        {"bin $FF+$01", Op::Adc, 8, false, 0, 0xFF, 0x01, 0x00, 1, 0},
        {"bin $00-$01", Op::Sbc, 8, false, 1, 0x00, 0x01, 0xFF, 0, -1},
        {"bin $80-$01", Op::Sbc, 8, false, 1, 0x80, 0x01, 0x7F, 1, 1},
        {"bin $FFFF+$0001+C", Op::Adc, 16, false, 1, 0xFFFF, 0x0001, 0x0001, 1, 0},
        {"bin $8000-$0001", Op::Sbc, 16, false, 1, 0x8000, 0x0001, 0x7FFF, 1, 1},
    };
    for (const Row& row : rows) {
        // A starts at $AB00, so the B check below has a known high byte to look for.
        const Result got = member(row.op, row.bits, row.a, row.m, row.c, row.decimal, 0xAB00);
        // N is expected to equal the top bit of the expected r at the row's width, and Z to equal
        // r == 0.
        const bool ok = got.r == row.r && got.c == row.carry && (row.v < 0 || got.v == row.v) &&
                        got.n == ((row.r >> (row.bits - 1)) & 1) && got.z == (row.r == 0);
        EXPECT_TRUE(ok) << row.name << ": a=" << std::hex << row.a << " m=" << row.m << " C=" << row.c
                        << " expected r=" << row.r << " C=" << row.carry << " V=" << row.v << ", actual " << text(got);
        // At 8 bits B keeps its value.
        if (row.bits == 8) {
            // Only the 8-bit members are checked for keeping B; at 16 bits the high byte is part
            // of the result.
            EXPECT_EQ(sys->a >> 8, 0xABu) << row.name;
        }
    }
}

TEST_F(Arithmetic, EightBitMembersMatchTheReferenceOnEveryInput) {
    // Every mismatch is counted, but only the first ten get a message, so a broken member does not
    // flood the log.
    int failures = 0;
    // 2 D modes x 2 carries x 256 x 256 operand pairs x 2 operations, which is 524,288 checks.
    for (int decimal = 0; decimal < 2; ++decimal)
        for (int c = 0; c < 2; ++c)
            for (uint32_t a = 0; a < 256; ++a)
                for (uint32_t m = 0; m < 256; ++m)
                    for (Op op : {Op::Adc, Op::Sbc}) {
                        const Result expected = op == Op::Adc ? referenceAdd(a, m, c, decimal, 8)
                                                              : referenceSubtract(a, m, c, decimal, 8);
                        const Result got = member(op, 8, a, m, c, decimal);
                        if (!(got == expected) && ++failures <= 10)
                            ADD_FAILURE() << (op == Op::Adc ? "adc8" : "sbc8") << " a=" << std::hex << a << " m=" << m
                                          << " C=" << c << " D=" << decimal << ": expected " << text(expected)
                                          << ", actual " << text(got);
                    }
    EXPECT_EQ(failures, 0);
}

TEST_F(Arithmetic, SixteenBitMembersMatchTheReferenceOnASample) {
    // The fixed seed makes the random sample the same on every run, so a failure can be
    // reproduced.
    std::mt19937 random(1234);
    // These values cover the BCD digit limits ($09, $99, $9999), nibbles above 9 ($0F, $99A9,
    // $A0A0, $F0F0) and the sign and wrap boundaries ($7FFF/$8000, $FFFE/$FFFF).
    const uint32_t edges[] = {0x0000, 0x0001, 0x0009, 0x000F, 0x0099, 0x00FF, 0x0999, 0x7FFF,
                              0x8000, 0x9999, 0x99A9, 0xA0A0, 0xF0F0, 0xFFFE, 0xFFFF};
    int failures = 0;
    auto check = [&](Op op, uint32_t a, uint32_t m, int c, bool decimal) {
        const Result expected = op == Op::Adc ? referenceAdd(a, m, c, decimal, 16) : referenceSubtract(a, m, c, decimal, 16);
        const Result got = member(op, 16, a, m, c, decimal);
        if (!(got == expected) && ++failures <= 10)
            ADD_FAILURE() << (op == Op::Adc ? "adc16" : "sbc16") << " a=" << std::hex << a << " m=" << m << " C=" << c
                          << " D=" << decimal << ": expected " << text(expected) << ", actual " << text(got);
    };
    for (int decimal = 0; decimal < 2; ++decimal)
        for (int c = 0; c < 2; ++c)
            for (Op op : {Op::Adc, Op::Sbc}) {
                for (uint32_t a : edges)
                    for (uint32_t m : edges) check(op, a, m, c, decimal);
                // Each (D, C, operation) gets the 225 edge pairs plus 50,000 random pairs, which
                // is 401,800 checks in all.
                for (int i = 0; i < 50000; ++i) check(op, random() & 0xFFFF, random() & 0xFFFF, c, decimal);
            }
    EXPECT_EQ(failures, 0);
}

// Every ADC and SBC opcode, whether it calls a member or carries the arithmetic in line, gives the
// members' A and flags; with D set it charges exactly what it charges with D clear.
TEST_F(Arithmetic, EveryOpcodeAgreesWithTheMembers) {
    std::vector<OpcodeRow> rows = adcRows();
    // sbcRows() returns the same static vector on each call, so the begin and end iterators from
    // its two calls belong to one range.
    rows.insert(rows.end(), sbcRows().begin(), sbcRows().end());
    const uint16_t values8[] = {0x00, 0x01, 0x09, 0x0F, 0x10, 0x1A, 0x50, 0x7F, 0x80, 0x99, 0xA0, 0xFF};
    const uint16_t values16[] = {0x0000, 0x0001, 0x000F, 0x0999, 0x7FFF, 0x8000, 0x9999, 0xA0A0, 0xFFFF};
    for (const OpcodeRow& row : rows) {
        // Every ADC opcode has 011 in its top three bits ($6x/$7x) and every SBC opcode has 111
        // ($Ex/$Fx), so this mask separates the two.
        const bool adc = (row.opcode & 0xE0) == 0x60;
        install(row.opcode, row.handler);
        for (int wide = 0; wide < 2; ++wide) {
            std::vector<CpuCase> cases;
            for (uint16_t a : wide ? std::vector<uint16_t>(std::begin(values16), std::end(values16))
                                   : std::vector<uint16_t>(std::begin(values8), std::end(values8)))
                for (uint16_t m : wide ? std::vector<uint16_t>(std::begin(values16), std::end(values16))
                                       : std::vector<uint16_t>(std::begin(values8), std::end(values8)))
                    for (int flags = 0; flags < 4; ++flags) {
                        const int c = flags & 1;
                        const bool decimal = flags & 2;
                        const uint16_t aBefore = wide ? a : uint16_t(0x5A00 | a);
                        const Result r = member(adc ? Op::Adc : Op::Sbc, wide ? 16 : 8, a, m, c, decimal, aBefore);
                        // The expected P packs the member's flags into their bit positions (C bit
                        // 0, Z bit 1, V bit 6, N bit 7) and keeps M and D as they were before.
                        const uint8_t p = uint8_t((wide ? 0 : kM8) | (decimal ? kFlagD : 0) | r.c | r.z << 1 |
                                                  r.v << 6 | r.n << 7);
                        const uint16_t aAfter = wide ? uint16_t(r.r) : uint16_t(0x5A00 | r.r);
                        const uint8_t pBefore = uint8_t((wide ? 0 : kM8) | (decimal ? kFlagD : 0) | c);
                        // Every sample of a row expects the same charges: the binary row's.
                        cases.push_back(buildCase(row, wide, pBefore, aBefore, m, {aAfter, p}));
                    }
            // The cases are run once per width after all operand pairs and flag combinations for
            // that opcode have been built.
            runLayoutCases(cases);
        }
    }
}

}  // namespace
}  // namespace KMRD::test
