// The arithmetic unit through $2250-$2254 and $2306-$230B: the edge cases worked by hand, then random
// operands through the three operations against a plain 64-bit reference.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

using Result = std::array<uint8_t, 6>;  // $2306-$230B

// One operation: $2250 (unless kKeepControl), the operands, then `times` writes of $2253/$2254.
struct Operation {
    // Value written to $2250 before the operands; in the cases, 0 multiplies, 1 divides, 2 and 3
    // accumulate, and kKeepControl skips the write so the unit keeps its current operation and any
    // running total.
    int control;
    uint16_t a, b;
    // How many times both bytes of b are written; each pass is one more operation, so with
    // accumulate 1,024 passes add the product 1,024 times, and 0 writes only $2250 and a.
    int times;
};
constexpr int kKeepControl = -1;

class Kx1Arithmetic : public Kx1Test {
protected:
    void SetUp() override {
        Kx1Test::SetUp();
        mapAccelerator(1u << 20, 5);
    }
    void cpuWrite(uint16_t address, uint8_t value) { sys->write8(0x00, address, value); }
    // Writes go in a fixed order: control, a low then high, then b low then high on each pass, so
    // the high byte of b is the last write of every pass.
    void run(const Operation& op) {
        if (op.control != kKeepControl) cpuWrite(0x2250, uint8_t(op.control));
        cpuWrite(0x2251, uint8_t(op.a));
        cpuWrite(0x2252, uint8_t(op.a >> 8));
        for (int i = 0; i < op.times; ++i) {
            cpuWrite(0x2253, uint8_t(op.b));
            cpuWrite(0x2254, uint8_t(op.b >> 8));
        }
    }
    // Reads the six result registers $2306-$230B from bank 0; bytes 0-4 hold the 40-bit value and
    // bit 7 of byte 5 is the accumulate overflow flag in the cases below.
    Result result() {
        Result r;
        for (uint16_t i = 0; i < r.size(); ++i) r[i] = sys->read8(0x00, uint16_t(0x2306 + i));
        return r;
    }
};

// Formats the bytes in hex without padding, each after a space, for failure messages.
std::string describe(const Result& r) {
    std::ostringstream out;
    out << std::hex;
    for (uint8_t byte : r) out << " " << int(byte);
    return out.str();
}

TEST_F(Kx1Arithmetic, HandWorkedCases) {
    struct Row {
        const char* name;
        std::vector<Operation> operations;
        Result expected;
    };
    // Control values for the rows; 3 is written as a literal because it is only checked to behave
    // like 2.
    constexpr int kMultiply = 0, kDivide = 1, kAccumulate = 2;
    // $7FFF x $7FFF = $3FFF0001; 1,024 of them make $FF_FC00_0400, just below 2^40, and the next
    // passes it: $100_3BFF_0401.
    const Operation below40Bits = {kAccumulate, 0x7FFF, 0x7FFF, 1024};
    // Keeps the accumulate control so its pass adds to the 1,024 products already summed.
    const Operation onceMore = {kKeepControl, 0x7FFF, 0x7FFF, 1};
    // Worked example: "-8 / 3" divides a signed dividend by an unsigned divisor, truncating toward
    // zero, so the quotient -2 ($FFFE) lands in bytes 0-1 and the remainder -2 ($FFFE) in bytes
    // 2-3, since -2 x 3 - 2 = -8.
    const Row rows[] = {
        {"$FFFF x 2", {{kMultiply, 0xFFFF, 0x0002, 1}}, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        {"-32768 x 32767", {{kMultiply, 0x8000, 0x7FFF, 1}}, {0x00, 0x80, 0x00, 0xC0, 0xFF, 0x00}},
        {"-32768 x -32768", {{kMultiply, 0x8000, 0x8000, 1}}, {0x00, 0x00, 0x00, 0x40, 0x00, 0x00}},
        {"-8 / 3", {{kDivide, 0xFFF8, 0x0003, 1}}, {0xFE, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {"100 / 7", {{kDivide, 100, 7, 1}}, {0x0E, 0x00, 0x02, 0x00, 0x00, 0x00}},
        {"the divisor is unsigned: -1 / $FFFF", {{kDivide, 0xFFFF, 0xFFFF, 1}},
         {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
        {"-32768 / $8000", {{kDivide, 0x8000, 0x8000, 1}}, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
        {"a divide by 0 reads all zero", {{kMultiply, 0xFFFF, 0x0002, 1}, {kDivide, 0x1234, 0x0000, 1}},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"1,024 accumulations stay below 2^40", {below40Bits}, {0x00, 0x04, 0x00, 0xFC, 0xFF, 0x00}},
        {"the 1,025th passes it", {below40Bits, onceMore}, {0x01, 0x04, 0xFF, 0x3B, 0x00, 0x80}},
        {"one negative product from zero", {{kAccumulate, 0xFFFF, 0x0001, 1}}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}},
        {"the overflow is sticky: back below 2^40 it stays",
         {{kAccumulate, 0xFFFF, 0x0001, 1}, {kKeepControl, 0x0001, 0x0001, 1}},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
        {"$2250 = 0 clears neither total nor flag", {{kAccumulate, 0xFFFF, 0x0001, 1}, {kMultiply, 0, 0, 0}},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}},
        {"$2250 = 2 clears both", {{kAccumulate, 0xFFFF, 0x0001, 1}, {kAccumulate, 0, 0, 0}},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"$2250 = 3 accumulates too", {{3, 0x0010, 0x0010, 2}}, {0x00, 0x02, 0x00, 0x00, 0x00, 0x00}},
        {"multiply and divide leave the flag", {{kAccumulate, 0xFFFF, 0x0001, 1}, {kMultiply, 2, 3, 1},
                                                {kDivide, 7, 2, 1}},
         {0x03, 0x00, 0x01, 0x00, 0x00, 0x80}},
        {"a multiply replaces the total", {{kAccumulate, 0x0100, 0x0100, 3}, {kMultiply, 0x0002, 0x0003, 1}},
         {0x06, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Row& row : rows) {
        // Each row starts on a freshly set-up console so no total or overflow flag carries over
        // from the row before.
        SetUp();
        for (const Operation& op : row.operations) run(op);
        EXPECT_EQ(result(), row.expected) << row.name << ":" << describe(result());
    }
}

// 10^4 random operand pairs through each operation, the accumulation running over the whole sequence
// (signed totals up to about 2^43, both ways through zero), against plain 64-bit arithmetic.
TEST_F(Kx1Arithmetic, RandomOperandsMatchA64BitReference) {
    // Fixed seed so a failing pair can be reproduced from its index.
    std::mt19937 random(104);
    constexpr int kPairs = 10'000;
    // Expected bytes: the low 40 bits of the two's-complement value, then 0x80 in byte 5 if the
    // overflow flag should be set.
    const auto bytesOf = [](int64_t value, bool overflow) {
        Result r;
        for (int i = 0; i < 5; ++i) r[i] = uint8_t(uint64_t(value) >> (8 * i));
        r[5] = overflow ? 0x80 : 0x00;
        return r;
    };
    int64_t total = 0;
    bool overflow = false;
    int overflowedAt = -1;
    // Each control runs 10,000 pairs; the first run writes only $2250 and a zero a, which for 2
    // also clears the total and flag before the sum starts.
    for (int control : {0, 1, 2}) {
        run({control, 0, 0, 0});
        for (int i = 0; i < kPairs; ++i) {
            const uint16_t a = uint16_t(random()), b = uint16_t(random());
            const int64_t sa = int16_t(a);
            Result expected;
            if (control == 0) {
                expected = bytesOf(sa * int16_t(b), false);
            } else if (control == 1) {
                // C++ division truncates toward zero like the unit does, with a signed dividend
                // and an unsigned divisor; a zero divisor expects all-zero quotient and remainder.
                const int64_t quotient = b ? sa / int64_t(b) : 0;
                const int64_t remainder = b ? sa - quotient * int64_t(b) : 0;
                // Quotient goes in bytes 0-1 and remainder in bytes 2-3, both masked to 16 bits;
                // byte 4 stays zero.
                expected = bytesOf((quotient & 0xFFFF) | (remainder & 0xFFFF) << 16, false);
            } else {
                total += sa * int16_t(b);
                // Records the first pair at which the total leaves [0, 2^40), so the final check
                // can confirm that the sticky flag was exercised.
                if ((total < 0 || total >= (int64_t(1) << 40)) && !overflow) overflowedAt = i;
                // Sticky: once the total has been negative or at least 2^40, the flag stays set
                // even after the total comes back into range.
                overflow = overflow || total < 0 || total >= (int64_t(1) << 40);
                expected = bytesOf(total, overflow);
            }
            // One pass with the current control, so accumulation keeps adding across the whole
            // sequence.
            run({kKeepControl, a, b, 1});
            // ASSERT stops at the first mismatch, because every later accumulate expectation
            // depends on this one.
            ASSERT_EQ(result(), expected) << "operation " << control << " pair " << i << " $" << std::hex << a
                                          << " $" << b << ":" << describe(result());
        }
    }
    EXPECT_GE(overflowedAt, 0) << "the random total left the 40-bit range at least once";
}

}  // namespace
}  // namespace KMRD::test
