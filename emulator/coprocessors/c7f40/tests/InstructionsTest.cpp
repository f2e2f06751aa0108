// The $7F40 coprocessor's instruction set: its edge cases as one table, every add, subtract, compare,
// logic, shift, rotate and multiply opcode against a 64-bit reference over random operands, the
// undefined selectors, jumps and calls under each condition, the eight-deep call stack, the skip and
// the data ROM's regions.

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "emulator/coprocessors/c7f40/tests/C7f40Console.h"

namespace KMRD::c7f40test {
namespace {

using Instructions = C7f40Console;

// Values are 24 bits wide; every expected accumulator, product and register value is kept under
// this mask.
constexpr uint32_t kMask = 0xFFFFFF;
// Flags live in the upper nibble of the flags byte, so whole-byte comparisons below also check
// that the low nibble stays as it was.
constexpr uint8_t N = 0x10, Z = 0x20, C = 0x40, V = 0x80;

// Shifting left by 8 puts bit 23 in the int32 sign bit, and the arithmetic shift back sign-extends
// it. For example, 0x800000 gives -8388608 and 0xFFFFFF gives -1.
int64_t signed24(uint32_t value) {
    return int32_t(value << 8) >> 8;
}

// Each case gets a fresh console, an optional setup, one instruction word run straight through the
// dispatch table with no fetch, and a check.
TEST_F(Instructions, EdgeCases) {
    // A null setup means the case runs on the freshly loaded state.
    struct Case {
        const char* what;
        std::function<void(Instructions&)> setup;
        uint16_t instruction;
        std::function<void(Instructions&)> check;
    } cases[] = {
        {"0x7FFFFF + 1 overflows into the sign", [](Instructions& t) { t.cop().acc = 0x7FFFFF; },
         word(0x84, 1),
         [](Instructions& t) {
             // Opcode 0x84 is the add group (0x80) with bit 2 set for an immediate and no
             // pre-shift. 0x7FFFFF + 1 = 0x800000 sets bit 23 (N) and leaves the signed range (V),
             // with no carry out of 24 bits.
             EXPECT_EQ(t.cop().acc, 0x800000);
             EXPECT_EQ(t.cop().flags, N | V);
         }},
        {"0xFFFFFF + 1 carries out", [](Instructions& t) { t.cop().acc = 0xFFFFFF; }, word(0x84, 1),
         [](Instructions& t) {
             // 0xFFFFFF + 1 = 0x1000000, which is 0 under the mask, so both Z and the carry are
             // set.
             EXPECT_EQ(t.cop().acc, 0);
             EXPECT_EQ(t.cop().flags, Z | C);
         }},
        {"0 - 1 borrows", [](Instructions& t) { t.cop().acc = 0; }, word(0x94, 1),
         [](Instructions& t) {
             // The carry means no borrow: 0 - 1 is negative, so C is clear and only N is set by
             // bit 23 of 0xFFFFFF.
             EXPECT_EQ(t.cop().acc, 0xFFFFFF);
             EXPECT_EQ(t.cop().flags, N);
         }},
        {"compare with an equal immediate keeps A", [](Instructions& t) { t.cop().acc = 0x42; },
         word(0x54, 0x42),
         [](Instructions& t) {
             // The compare group (0x50) subtracts for flags only. Equal operands give a zero
             // difference (Z) with no borrow (C).
             EXPECT_EQ(t.cop().acc, 0x42);
             EXPECT_EQ(t.cop().flags, Z | C);
         }},
        {"arithmetic shift right by 4", [](Instructions& t) { t.cop().acc = 0x800000; }, word(0xCC, 4),
         [](Instructions& t) {
             // Bits 3-4 of 0xCC are 1, which selects the arithmetic right shift: 0x800000 >> 4
             // sign-extended is 0xF80000.
             EXPECT_EQ(t.cop().acc, 0xF80000);
             EXPECT_EQ(t.cop().flags, N);
         }},
        {"logical shift right by 4", [](Instructions& t) { t.cop().acc = 0x800000; }, word(0xC4, 4),
         [](Instructions& t) { EXPECT_EQ(t.cop().acc, 0x080000); }},
        {"rotate right by 0", [](Instructions& t) { t.cop().acc = 0x123456; }, word(0xD4, 0),
         [](Instructions& t) { EXPECT_EQ(t.cop().acc, 0x123456); }},
        {"rotate right by 24", [](Instructions& t) { t.cop().acc = 0x123456; }, word(0xD4, 24),
         [](Instructions& t) { EXPECT_EQ(t.cop().acc, 0x123456); }},
        {"rotate right by 8: the low byte to the top", [](Instructions& t) { t.cop().acc = 0x123456; },
         word(0xD4, 8), [](Instructions& t) { EXPECT_EQ(t.cop().acc, 0x561234); }},
        {"AND immediate after a pre-shift of 8",
         [](Instructions& t) {
             // 0xB6 is AND with an immediate and pre-shift index 2 (8 bits). A becomes 0xFFFF00
             // before the AND, so ANDing with 0xFF gives 0.
             t.cop().acc = 0xFFFFFF;
             t.cop().flags = N | C | V;
         },
         word(0xB6, 0xFF),
         [](Instructions& t) {
             // AND sets only N and Z, so the C and V from the setup survive while N is cleared.
             EXPECT_EQ(t.cop().acc, 0);
             EXPECT_EQ(t.cop().flags, Z | C | V);
         }},
        {"AND immediate after a pre-shift of 16", [](Instructions& t) { t.cop().acc = 0xFFFFFF; },
         word(0xB7, 0xFF),
         [](Instructions& t) {
             // The pre-shift of 16 gives 0xFF0000 & 0xFF = 0. The fresh console's flags were 0, so
             // only Z results.
             EXPECT_EQ(t.cop().acc, 0);
             EXPECT_EQ(t.cop().flags, Z);
         }},
        {"-1 x -1 (the constant 0xFFFFFF)", [](Instructions& t) { t.cop().acc = 0xFFFFFF; }, word(0x98, 81),
         [](Instructions& t) {
             // Selector 81 supplies the constant 0xFFFFFF, which is -1 as a signed value. (-1)(-1)
             // = 1 fills the 48-bit product, and A is left unchanged.
             EXPECT_EQ(t.cop().productLow, 1);
             EXPECT_EQ(t.cop().productHigh, 0);
             EXPECT_EQ(t.cop().acc, 0xFFFFFF);
         }},
        {"-1 x the unsigned byte 0xFF", [](Instructions& t) { t.cop().acc = 0xFFFFFF; }, word(0x9C, 0xFF),
         [](Instructions& t) {
             // An immediate multiplier is an unsigned byte: -1 * 255 = -255, which is
             // 0xFFFFFFFFFF01 in 48 bits, split into high and low halves.
             EXPECT_EQ(t.cop().productLow, 0xFFFF01);
             EXPECT_EQ(t.cop().productHigh, 0xFFFFFF);
         }},
        {"sign-extend a byte", [](Instructions& t) { t.cop().acc = 0x123480; }, word(0x59),
         [](Instructions& t) {
             // Bit 7 of the low byte 0x80 is set, so every bit above it becomes 1 and N is raised.
             EXPECT_EQ(t.cop().acc, 0xFFFF80);
             EXPECT_EQ(t.cop().flags, N);
         }},
        {"sign-extend 16 bits", [](Instructions& t) { t.cop().acc = 0x127FFF; }, word(0x5A),
         [](Instructions& t) {
             // Bit 15 of 0x7FFF is clear, so the top byte is zeroed and no flag is set.
             EXPECT_EQ(t.cop().acc, 0x007FFF);
             EXPECT_EQ(t.cop().flags, 0);
         }},
        {"test (0x5B)", [](Instructions& t) { t.cop().flags = C | V; }, word(0x5B),
         [](Instructions& t) { EXPECT_EQ(t.cop().flags, Z | C | V); }},
        {"page register high byte keeps 7 bits", [](Instructions& t) { t.cop().pageRegister = 0x12; },
         word(0x7D, 0xFF), [](Instructions& t) { EXPECT_EQ(t.cop().pageRegister, 0x7F12); }},
        {"page register low byte", [](Instructions& t) { t.cop().pageRegister = 0x1234; }, word(0x7C, 0xAB),
         [](Instructions& t) { EXPECT_EQ(t.cop().pageRegister, 0x12AB); }},
        {"data ROM at the instruction's 10-bit index", nullptr, word(0x77, 0xFF),
         [](Instructions& t) { EXPECT_EQ(t.cop().romData, 8372208); }}, // 2^23 x sqrt(255 / 256)
        {"data ROM at A", [](Instructions& t) { t.cop().acc = 0xFFF080; }, word(0x70),
         [](Instructions& t) { EXPECT_EQ(t.cop().romData, 32768); }},
        {"data RAM at ramAddress OR the immediate",
         [](Instructions& t) {
             // 0x123 OR 0x0F is 0x12F, while 0x123 + 0x0F would be 0x132. The distinct byte at the
             // sum shows which address was read.
             t.cop().ramAddress = 0x123;
             t.cop().window[0x12F] = 0x9D;
             t.cop().window[0x132] = 0x11; // at the sum
         },
         word(0x6E, 0x0F), [](Instructions& t) { EXPECT_EQ(t.cop().ramData[2], 0x9D); }},
        {"data RAM store at A (12 bits)",
         [](Instructions& t) {
             // Only the low 12 bits, 0x005, address the window; the 0x81 above them is dropped.
             t.cop().acc = 0x81005;
             t.cop().ramData[1] = 0x77;
         },
         word(0xE9), [](Instructions& t) { EXPECT_EQ(t.cop().window[0x005], 0x77); }},
        {"store A into the RAM address keeps 12 bits", [](Instructions& t) { t.cop().acc = 0xABCDEF; },
         word(0xE0, 28), [](Instructions& t) { EXPECT_EQ(t.cop().ramAddress, 0xDEF); }},
        {"store A into the page register keeps 16 bits", [](Instructions& t) { t.cop().acc = 0xABCDEF; },
         word(0xE0, 40), [](Instructions& t) { EXPECT_EQ(t.cop().pageRegister, 0xCDEF); }},
        {"load A from the page register", [](Instructions& t) { t.cop().pageRegister = 0x1234; },
         word(0x60, 40), [](Instructions& t) { EXPECT_EQ(t.cop().acc, 0x1234); }},
        {"swap A with r1",
         [](Instructions& t) {
             // Selectors 96-111 name registers r0-r15, so 97 is r1.
             t.cop().acc = 0x111111;
             t.setReg(1, 0x222222);
         },
         word(0xF0, 97),
         [](Instructions& t) {
             EXPECT_EQ(t.cop().acc, 0x222222);
             EXPECT_EQ(t.reg(1), 0x111111u);
         }},
        {"bus read",
         [](Instructions& t) {
             // Bank 0x7E maps to work RAM, so address 0x7E1234 reads workRam[0x1234]. Selector 46
             // with opcode 0x61 loads the bus byte.
             t.cop().busAddress = 0x7E1234;
             t.sys().workRam[0x1234] = 0x9A;
         },
         word(0x61, 46), [](Instructions& t) { EXPECT_EQ(t.cop().busData, 0x9A); }},
        {"bus write",
         [](Instructions& t) {
             // Selector 47 with opcode 0xE1 stores busData at the bus address, here workRam[0x42].
             t.cop().busAddress = 0x7E0042;
             t.cop().busData = 0x3C;
         },
         word(0xE1, 47), [](Instructions& t) { EXPECT_EQ(t.sys().workRam[0x42], 0x3C); }},
        {"bus data into r15, zero-extended",
         [](Instructions& t) {
             // r15 starts as all ones, so any bit above the byte surviving would show.
             t.setReg(15, 0xFFFFFF);
             t.cop().busData = 0x3C;
         },
         word(0xE1, 111), [](Instructions& t) { EXPECT_EQ(t.reg(15), 0x3Cu); }},
        {"the bus address wraps at 24 bits", [](Instructions& t) { t.cop().busAddress = 0xFFFFFF; },
         word(0x40), [](Instructions& t) { EXPECT_EQ(t.cop().busAddress, 0); }},
        {"the bus address from a register", [](Instructions& t) { t.setReg(3, 0x7E4321); }, word(0x62, 99),
         [](Instructions& t) { EXPECT_EQ(t.cop().busAddress, 0x7E4321); }},
        {"clear",
         [](Instructions& t) {
             // Every field is set nonzero so that opcode 0xF8 must clear each one.
             Coprocessor7F40& c = t.cop();
             c.acc = c.productLow = c.productHigh = c.romData = c.ramAddress = c.busAddress = 0x123;
             c.ramData[0] = c.ramData[1] = c.ramData[2] = c.busData = c.flags = 0x55;
             c.pageRegister = 0x77;
         },
         word(0xF8),
         [](Instructions& t) {
             const Coprocessor7F40& c = t.cop();
             // ORing the fields together is zero only if every field is zero.
             EXPECT_EQ(c.acc | c.productLow | c.productHigh | c.romData | c.ramAddress | c.busAddress, 0);
             EXPECT_EQ(c.ramData[0] | c.ramData[1] | c.ramData[2] | c.busData | c.flags | c.pageRegister, 0);
         }},
        {"halt steps back onto itself", [](Instructions& t) { t.cop().pc = 5; }, word(0xFC),
         [](Instructions& t) {
             // Running the word at position 4 leaves pc at 5; halting steps it back to 4, so a
             // restart would meet the halt again. The page tag stays 2 from start(2, 0).
             EXPECT_EQ(t.cop().busy, 0);
             EXPECT_EQ(t.cop().pc, 4);
             EXPECT_EQ(t.cop().pageTags[t.cop().slot], 2);
         }},
        {"a selector form with selector 4 changes nothing",
         [](Instructions& t) {
             // Selector 4 is not among the sources the add group reads, so acc and even the
             // nonstandard low-nibble flags stay as set.
             t.cop().acc = 5;
             t.cop().flags = 0xF0;
         },
         word(0x80, 4),
         [](Instructions& t) {
             EXPECT_EQ(t.cop().acc, 5);
             EXPECT_EQ(t.cop().flags, 0xF0);
         }},
    };
    // Each case reloads the console so state from earlier cases cannot leak in, then places the
    // program position at page 2, word 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(4000);
        start(2, 0);
        if (c.setup) c.setup(*this);
        execute(c.instruction);
        c.check(*this);
    }
}

// ---------------------------------------------------------------- the reference

struct Outcome {
    // These are the only fields the arithmetic, logic, shift and multiply opcodes may change; the
    // defaulted == compares all four.
    uint32_t acc;
    uint8_t flags;
    uint32_t productLow, productHigh;
    bool operator==(const Outcome&) const = default;
};

// GoogleTest prints an Outcome through this overload when an assertion fails, in hex.
void PrintTo(const Outcome& o, std::ostream* out) {
    *out << std::hex << "acc " << o.acc << " flags " << int(o.flags) << " product " << o.productHigh << ":"
         << o.productLow;
}

// What the opcode gives for A = acc and the operand value v (the immediate byte, or the selected
// source), from 64-bit sums, differences and products.
Outcome reference(uint8_t opcode, Outcome s, uint32_t v) {
    // The low two opcode bits select how far A is shifted left before the operation. For example,
    // opcode 0xB6 uses 8, turning 0xFFFFFF into 0xFFFF00.
    static constexpr unsigned kShift[4] = {0, 1, 8, 16};
    const uint32_t a = (s.acc << kShift[opcode & 3]) & kMask;
    // nz sets N from bit 23 and Z from the low 24 bits, and keeps C, V and the low nibble as they
    // were.
    const auto nz = [&](uint64_t r) {
        s.flags = uint8_t((s.flags & ~(N | Z)) | ((r & 0x800000) ? N : 0) | ((r & kMask) == 0 ? Z : 0));
    };
    // Overflow is judged on the exact signed result. For example, 8388607 + 1 = 8388608 exceeds
    // 0x7FFFFF, so V is set.
    const auto cv = [&](bool carry, int64_t signedResult) {
        const bool overflow = signedResult < -0x800000 || signedResult > 0x7FFFFF;
        s.flags = uint8_t((s.flags & ~(C | V)) | (carry ? C : 0) | (overflow ? V : 0));
    };
    // The carry is any bit past 24 in the unsigned 64-bit sum.
    const auto sum = [&](uint32_t x, uint32_t y) {
        const uint64_t r = uint64_t(x) + y;
        nz(r);
        cv(r > kMask, signed24(x) + signed24(y));
        return uint32_t(r & kMask);
    };
    // The carry is set when x >= y as unsigned values, that is, when there is no borrow. nz
    // receives the two's complement of a negative r, so 0 - 1 shows bit 23 set.
    const auto difference = [&](uint32_t x, uint32_t y) {
        const int64_t r = int64_t(x) - int64_t(y);
        nz(uint64_t(r));
        cv(r >= 0, signed24(x) - signed24(y));
        return uint32_t(uint64_t(r) & kMask);
    };
    // For multiply, bit 2 also decides whether the operand counts as an unsigned byte or a signed
    // 24-bit value.
    const bool immediate = (opcode & 4) != 0;
    // The top five opcode bits pick the operation; the low three bits hold the immediate flag and
    // the pre-shift.
    switch (opcode & 0xF8) {
    // Both compare forms only set flags: 0x48 subtracts A from the operand, 0x50 subtracts the
    // operand from A.
    case 0x48:
        difference(v, a);
        break;
    case 0x50:
        difference(a, v);
        break;
    case 0x80:
        s.acc = sum(a, v);
        break;
    case 0x88:
        s.acc = difference(v, a);
        break;
    case 0x90:
        s.acc = difference(a, v);
        break;
    // Multiply uses the unshifted A and writes only the 48-bit product, split into two 24-bit
    // halves; flags and A stay.
    case 0x98: {
        const int64_t product = signed24(s.acc) * (immediate ? int64_t(v) : signed24(v));
        s.productLow = uint32_t(uint64_t(product) & kMask);
        s.productHigh = uint32_t(uint64_t(product >> 24) & kMask);
        break;
    }
    // 0xA0 is XNOR; masking after the complement drops the bits above 24.
    case 0xA0:
        s.acc = ~(a ^ v) & kMask;
        nz(s.acc);
        break;
    case 0xA8:
        s.acc = (a ^ v) & kMask;
        nz(s.acc);
        break;
    case 0xB0:
        s.acc = a & v;
        nz(s.acc);
        break;
    case 0xB8:
        s.acc = (a | v) & kMask;
        nz(s.acc);
        break;
    // Opcodes 0xC0-0xDF are shifts by v & 31, applied to the unshifted A. Bits 3-4 pick logical
    // right, arithmetic right, rotate right or left.
    default: {
        const unsigned n = v & 31;
        const uint64_t x = s.acc;
        switch ((opcode >> 3) & 3) {
        case 0:
            s.acc = uint32_t(x >> n);
            break;
        case 1:
            s.acc = uint32_t(uint64_t(signed24(s.acc) >> n) & kMask);
            break;
        case 2:
            // Copying A into bits 24-47 brings the bits shifted out at the bottom back in at the
            // top. For example, 0x123456 rotated by 8 gives 0x561234; amounts of 0 and 24-31 leave
            // A as it was.
            s.acc = n >= 1 && n <= 23 ? uint32_t(((x | x << 24) >> n) & kMask) : s.acc;
            break;
        default:
            s.acc = uint32_t((x << n) & kMask);
            break;
        }
        nz(s.acc);
    }
    }
    return s;
}

// The values selectors 80-95 supply, indexed by selector - 80.
constexpr uint32_t kSelectorConstants[16] = {0x000000, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00,
                                             0x800000, 0x7FFFFF, 0x008000, 0x007FFF, 0xFF7FFF, 0xFFFF7F,
                                             0x010000, 0xFEFFFF, 0x000100, 0x00FEFF};

TEST_F(Instructions, ArithmeticLogicShiftsAndMultiplyMatchTheReference) {
    // A fixed seed makes every failing trial repeatable.
    std::mt19937 random(20240611);
    const uint32_t edges[] = {0, 1, 0x7FFFFF, 0x800000, 0xFFFFFF, 0x000080, 0x008000, 0xFFFF7F};
    // One value in four is an edge value, so the flag boundaries are hit often.
    const auto value24 = [&] { return random() % 4 == 0 ? edges[random() % 8] : uint32_t(random()) & kMask; };
    // These are the sources the arithmetic group reads: product high, product low, bus data, data
    // ROM, data RAM, then constants 80-95 and registers 96-111.
    std::vector<uint8_t> selectors = {1, 2, 3, 8, 12};
    for (uint8_t s = 80; s <= 111; ++s)
        selectors.push_back(s);
    // All trials share one console; each trial sets every input it reads, so earlier trials do not
    // matter.
    start(2, 0);
    Coprocessor7F40& c = cop();
    int compared = 0;
    // 0x48-0x57 gives 16 opcodes and 0x80-0xDF gives 96, which makes the 112 counted at the end.
    for (int opcode = 0x48; opcode <= 0xDF; ++opcode) {
        if (opcode >= 0x58 && opcode < 0x80) continue;
        SCOPED_TRACE(::testing::Message() << "opcode " << std::hex << opcode);
        for (int trial = 0; trial < 2000; ++trial) {
            Outcome before{value24(), uint8_t(random()), value24(), value24()};
            c.acc = int32_t(before.acc);
            c.flags = before.flags;
            c.productLow = int32_t(before.productLow);
            c.productHigh = int32_t(before.productHigh);
            c.busData = uint8_t(random());
            c.romData = int32_t(value24());
            // The three data-RAM bytes are stored low byte first so that selector 12 reads back
            // this same 24-bit value.
            const uint32_t ram = value24();
            c.ramData[0] = uint8_t(ram);
            c.ramData[1] = uint8_t(ram >> 8);
            c.ramData[2] = uint8_t(ram >> 16);
            // One selector in three is 96 + n, which names the register just given a fresh random
            // value; other register selectors read whatever reg() holds.
            const int n = int(random() % 16);
            setReg(n, value24());
            uint8_t operand;
            uint32_t v;
            if (opcode & 4) {
                operand = uint8_t(random());
                v = operand;
            } else {
                const uint8_t selector =
                    random() % 3 == 0 ? uint8_t(96 + n) : selectors[random() % selectors.size()];
                // Setting bit 7 at random checks that it has no effect on which source is read.
                operand = uint8_t(selector | (random() & 0x80)); // bit 7 is ignored
                switch (selector) {
                case 1:
                    v = before.productHigh;
                    break;
                case 2:
                    v = before.productLow;
                    break;
                case 3:
                    v = c.busData;
                    break;
                case 8:
                    v = uint32_t(c.romData);
                    break;
                case 12:
                    v = ram;
                    break;
                default:
                    v = selector < 96 ? kSelectorConstants[selector - 80] : reg(selector - 96);
                    break;
                }
            }
            execute(word(uint8_t(opcode), operand));
            // The reference starts from the state captured before execution, since the instruction
            // has changed c.
            const Outcome expected = reference(uint8_t(opcode), before, v);
            const Outcome actual{uint32_t(c.acc), c.flags, uint32_t(c.productLow), uint32_t(c.productHigh)};
            // ASSERT stops this test at the first mismatch, with the inputs that produced it in
            // the message.
            ASSERT_EQ(actual, expected) << "acc " << std::hex << before.acc << " flags " << int(before.flags)
                                        << " operand " << int(operand) << " value " << v;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 112 * 2000);
}

// Every operand byte whose selector (bits 0-6) an instruction does not read or write: nothing changes,
// not the coprocessor and not the bus.
TEST_F(Instructions, UndefinedSelectorsChangeNothing) {
    // These are the selectors the arithmetic opcodes read; the mask groups below add the extra
    // ones each special opcode defines.
    std::vector<uint8_t> arithmetic = {1, 2, 3, 8, 12};
    std::vector<uint8_t> registers;
    for (uint8_t s = 80; s <= 111; ++s)
        arithmetic.push_back(s);
    for (uint8_t s = 96; s <= 111; ++s)
        registers.push_back(s);
    // The set is taken by value, so each group gets its own extended copy.
    const auto with = [](std::vector<uint8_t> set, std::initializer_list<uint8_t> more) {
        set.insert(set.end(), more);
        return set;
    };
    struct Group {
        std::vector<uint8_t> opcodes;
        std::vector<uint8_t> defined;
    } groups[] = {
        {{0x48, 0x49, 0x4A, 0x4B, 0x50, 0x51, 0x52, 0x53, 0x80, 0x81, 0x82, 0x83, 0x88, 0x89,
          0x8A, 0x8B, 0x90, 0x91, 0x92, 0x93, 0x98, 0x99, 0x9A, 0x9B, 0xA0, 0xA1, 0xA2, 0xA3,
          0xA8, 0xA9, 0xAA, 0xAB, 0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB, 0xC0, 0xC1,
          0xC2, 0xC3, 0xC8, 0xC9, 0xCA, 0xCB, 0xD0, 0xD1, 0xD2, 0xD3, 0xD8, 0xD9, 0xDA, 0xDB},
         arithmetic},
        {{0x60}, with(arithmetic, {19, 28, 40})},
        {{0x61}, with(registers, {46, 47})},
        {{0x62, 0x63, 0xF0, 0xF1, 0xF2, 0xF3}, registers},
        {{0xE0}, with(registers, {3, 12, 19, 28, 40})},
        {{0xE1}, with(registers, {47})},
    };
    std::mt19937 random(99);
    start(2, 0);
    Coprocessor7F40& c = cop();
    int checked = 0;
    for (const Group& group : groups) {
        for (uint8_t opcode : group.opcodes) {
            for (int operand = 0; operand < 256; ++operand) {
                // Only bits 0-6 choose the selector, so both operand bytes of a defined selector
                // are skipped. For example, the arithmetic group skips 74 of 256 and checks 182
                // per opcode.
                if (std::find(group.defined.begin(), group.defined.end(), operand & 0x7F) !=
                    group.defined.end())
                    continue;
                SCOPED_TRACE(::testing::Message()
                             << std::hex << "opcode " << int(opcode) << " operand " << operand);
                c.acc = int32_t(random() & kMask);
                c.flags = uint8_t(random());
                c.productLow = int32_t(random() & kMask);
                c.productHigh = int32_t(random() & kMask);
                c.busData = uint8_t(random());
                // The bus address points at workRam[0x1000], seeded with 0xA5, so a stray bus
                // write shows up in the second assertion.
                c.busAddress = 0x7E1000;
                c.romData = int32_t(random() & kMask);
                c.ramAddress = int32_t(random() & 0xFFF);
                c.pageRegister = uint16_t(random());
                for (int n = 0; n < 16; ++n)
                    setReg(n, random() & kMask);
                sys().workRam[0x1000] = 0xA5;
                c.instruction = word(opcode, uint8_t(operand));
                // The whole coprocessor object is copied before dispatch and compared byte for
                // byte after it.
                const Coprocessor7F40 before = c;
                (c.*Coprocessor7F40::s_instructionDispatch[opcode])();
                ASSERT_EQ(std::memcmp(&before, &c, sizeof c), 0);
                ASSERT_EQ(sys().workRam[0x1000], 0xA5);
                ++checked;
            }
        }
    }
    // The 56 arithmetic opcodes alone give 56 × 182 = 10192 checks, and the other groups push the
    // total past 11200.
    EXPECT_GT(checked, 56 * 200);
}

// Jumps and calls under each condition, near and far, to the immediate and to A's low byte.
TEST_F(Instructions, JumpsAndCallsTakeTheirConditions) {
    // Condition 0 is unconditional; conditions 1-4 test Z, C, N and V.
    const uint8_t flagOf[5] = {0, Z, C, N, V};
    for (int call = 0; call < 2; ++call) {
        for (int condition = 0; condition < 5; ++condition) {
            for (int form = 0; form < 4; ++form) { // bit 0: to A's low byte; bit 1: far
                // Each condition is tried with no flags, with all flags, and with every flag
                // except its own, so a taken branch must come from its own flag.
                for (uint8_t flags :
                     {uint8_t(0), uint8_t(N | Z | C | V), uint8_t(~flagOf[condition] & 0xF0)}) {
                    // Jumps start at 0x08 and calls at 0x28; each condition takes four consecutive
                    // opcodes, one per form.
                    const uint8_t opcode = uint8_t((call ? 0x28 : 0x08) + 4 * condition + form);
                    SCOPED_TRACE(::testing::Message()
                                 << std::hex << "opcode " << int(opcode) << " flags " << int(flags));
                    load(4000);
                    // Word 0x10 is where a branch that is not taken is expected to stay, and the
                    // return address a call should push, since execute does not advance pc.
                    start(2, 0x10);
                    cop().flags = flags;
                    cop().acc = 0x123456;
                    // A far branch takes its page from the page register, so 9 marks it apart from
                    // the current page 2.
                    cop().pageRegister = 9;
                    execute(word(opcode, 0x40));
                    const bool taken = condition == 0 || (flags & flagOf[condition]) != 0;
                    // A's low byte is 0x56, taken from 0x123456.
                    const uint8_t target = (form & 1) ? 0x56 : 0x40;
                    const uint16_t page = taken && (form & 2) ? 9 : 2;
                    EXPECT_EQ(position(), taken ? page * 256u + target : 2u * 256 + 0x10);
                    EXPECT_EQ(cop().stackPointer, taken && call ? 1 : 0);
                    if (taken && call) {
                        EXPECT_EQ(cop().stackPage[0], 2);
                        EXPECT_EQ(cop().stackPc[0], 0x10);
                    }
                }
            }
        }
    }
}

TEST_F(Instructions, NinthCallOverwritesTheOldestReturn) {
    // Words 0-8: call the next word (each pushes its successor); word 9: return.
    for (uint8_t k = 0; k < 9; ++k)
        program(0, k, {word(0x28, uint8_t(k + 1))});
    program(0, 9, {word(0x3C)});
    start(0, 0);
    // Nine calls on an eight-deep stack: after eight pushes the pointer wraps to 0, so the ninth
    // writes slot 0 with return address 9 and leaves the pointer at 1.
    steps(9);
    EXPECT_EQ(cop().stackPointer, 1);
    EXPECT_EQ(cop().stackPc[0], 9) << "the ninth return address replaced the first";
    // The return pops slot 0 and lands on word 9, itself a return.
    steps(1); // return: the ninth call's return address
    EXPECT_EQ(position(), 9u);
    EXPECT_EQ(cop().stackPointer, 0);
    // The pointer wraps from 0 to 7, so the second return takes the eighth call's address.
    steps(1); // return again: the eighth
    EXPECT_EQ(position(), 8u);
    EXPECT_EQ(cop().stackPointer, 7);
}

// A skip on each flag and value: when it holds, exactly the next word (a jump) is discarded, and the
// discarded word takes its step.
TEST_F(Instructions, SkipDiscardsExactlyOneWord) {
    // Skip opcodes 0x24-0x27 test V, C, Z and N in that order.
    const uint8_t flagOf[4] = {V, C, Z, N};
    for (int which = 0; which < 4; ++which) {
        for (int value = 0; value < 2; ++value) {
            for (bool set : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << "skip " << std::hex << 0x24 + which << " value " << value << " set " << set);
                load(4000);
                // Word 1 jumps to 0x30, and word 2 loads 0x22 into A, so the final position and A
                // show whether the jump was skipped.
                program(0, 0,
                        {word(uint8_t(0x24 + which), uint8_t(value)), word(0x08, 0x30), word(0x64, 0x22)});
                start(0, 0);
                // Either only the tested flag is set, or every other upper flag is.
                cop().flags = set ? flagOf[which] : uint8_t(~flagOf[which] & 0xF0);
                // The skip, then the discarded or taken jump, then one more word: word 2 if
                // skipped, or the cleared no-op at 0x30 otherwise.
                steps(3);
                // The skip holds when the flag's state matches the value operand.
                const bool skipped = set == (value == 1);
                EXPECT_EQ(position(), skipped ? 3u : 0x31u);
                EXPECT_EQ(cop().acc, skipped ? 0x22 : 0);
                // The skip latch must be clear once the discarded word has taken its step.
                EXPECT_EQ(cop().skip, 0);
            }
        }
    }
}

// The data ROM's regions, values worked by hand.
TEST_F(Instructions, DataRomRegions) {
    struct Case {
        uint16_t index;
        int32_t value;
    } cases[] = {
        {0x000, 0}, {0x001, 402},     {0x040, 23170},   {0x080, 32768}, // 32768 sin(i pi / 256)
        {0x081, 0}, {0x0FF, 0},       {0x140, 2896},    {0x180, 4096},  // 4096 sin(i pi / 256)
        {0x181, 0}, {0x200, 32768},   {0x2FF, 16416},                   // 2^23 / (256 + i)
        {0x300, 0}, {0x340, 4194304}, {0x3FF, 8372208},                 // 2^23 sqrt(i / 256)
    };
    // Each expected value was worked by hand from its region's formula; entries past the end of a
    // region read 0.
    for (const Case& c : cases)
        EXPECT_EQ(Coprocessor7F40::s_dataRom[c.index], c.value) << std::hex << c.index;
}

} // namespace
} // namespace KMRD::c7f40test
