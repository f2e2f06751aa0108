// Random register, flag and memory states for the 135 arithmetic, compare, logical, bit-test,
// shift, rotate, increment and decrement opcodes. Meant for the sanitizer build: no out-of-range
// shift, no signed overflow, no access outside host memory; plus the invariants every such
// instruction keeps whatever its inputs.

#include <random>

#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::test {
namespace {

#define KMRD_ALU_OPCODES(X)                                                                                      \
    X(61) X(63) X(65) X(67) X(69) X(6D) X(6F) X(71) X(72) X(73) X(75) X(77) X(79) X(7D) X(7F)                   \
    X(E1) X(E3) X(E5) X(E7) X(E9) X(ED) X(EF) X(F1) X(F2) X(F3) X(F5) X(F7) X(F9) X(FD) X(FF)                   \
    X(C1) X(C3) X(C5) X(C7) X(C9) X(CD) X(CF) X(D1) X(D2) X(D3) X(D5) X(D7) X(D9) X(DD) X(DF)                   \
    X(E0) X(E4) X(EC) X(C0) X(C4) X(CC)                                                                         \
    X(21) X(23) X(25) X(27) X(29) X(2D) X(2F) X(31) X(32) X(33) X(35) X(37) X(39) X(3D) X(3F)                   \
    X(01) X(03) X(05) X(07) X(09) X(0D) X(0F) X(11) X(12) X(13) X(15) X(17) X(19) X(1D) X(1F)                   \
    X(41) X(43) X(45) X(47) X(49) X(4D) X(4F) X(51) X(52) X(53) X(55) X(57) X(59) X(5D) X(5F)                   \
    X(89) X(24) X(34) X(2C) X(3C) X(04) X(0C) X(14) X(1C)                                                       \
    X(0A) X(4A) X(2A) X(6A) X(1A) X(3A) X(06) X(46) X(26) X(66) X(E6) X(C6) X(16) X(56) X(36) X(76) X(F6) X(D6) \
    X(0E) X(4E) X(2E) X(6E) X(EE) X(CE) X(1E) X(5E) X(3E) X(7E) X(FE) X(DE)

class AluFuzz : public CpuHarness {};

TEST_F(AluFuzz, RandomStatesRunClean) {
    struct Entry {
        uint8_t opcode;
        CPU::Handler handler;
    };
#define KMRD_ENTRY(op) Entry{0x##op, &CPU::do##op},
    const Entry entries[] = {KMRD_ALU_OPCODES(KMRD_ENTRY)};
#undef KMRD_ENTRY
    ASSERT_EQ(std::size(entries), 135u);
    for (const Entry& e : entries) install(e.opcode, e.handler);

    std::mt19937 random(20261214);
    for (uint8_t& b : sys->workRam) b = uint8_t(random());
    for (int round = 0; round < 300; ++round) {
        for (const Entry& e : entries) {
            // Code in banks $7E/$7F, sometimes right at the end of bank $7F so operands run on into
            // the unmapped bank $80.
            uint32_t pc = 0x7E0000 + (random() & 0x1FFFF);
            if ((random() & 15) == 0) pc = 0x7FFFFC + (random() & 3);
            sys->workRam[pc - 0x7E0000] = e.opcode;
            CpuRegisters r;
            r.a = uint16_t(random());
            r.x = uint16_t(random());
            r.y = uint16_t(random());
            r.d = uint16_t(random());
            r.s = uint16_t(random());
            r.dbr = uint8_t(random());
            r.pc = pc;
            r.e = (random() & 7) == 0;
            r.p = uint8_t(random());
            r.openBus = uint8_t(random());
            setRegisters(*sys, r);
            sys->dmaActive = (random() & 7) == 0;
            sys->cycles = 0;
            fakes::FakeLog::reset();
            sys->step();

            const uint8_t op = e.opcode;
            EXPECT_GT(sys->cycles, 0) << "opcode " << int(op);
            // Compares ($C0-$DF holds CMP, CPY and DEC on memory), CPX, BIT, TSB and TRB leave A
            // alone; nothing here touches the index registers, D, S, DBR, E, I, D or the widths.
            const bool keepsA = (op & 0xE0) == 0xC0 || op == 0xE0 || op == 0xE4 || op == 0xEC || op == 0x89 ||
                                op == 0x24 || op == 0x34 || op == 0x2C || op == 0x3C || op == 0x04 || op == 0x0C ||
                                op == 0x14 || op == 0x1C;
            if (keepsA) {
                EXPECT_EQ(sys->a, r.a) << "opcode " << int(op);
            }
            EXPECT_EQ(sys->x, r.x) << "opcode " << int(op);
            EXPECT_EQ(sys->y, r.y) << "opcode " << int(op);
            EXPECT_EQ(sys->d, r.d);
            EXPECT_EQ(sys->s, r.s);
            EXPECT_EQ(sys->dbr, r.dbr);
            EXPECT_EQ(sys->flagE, r.e);
            EXPECT_EQ(sys->getP() & (kFlagI | kFlagD | kFlagM | kFlagX), (r.e ? (r.p | 0x30) : r.p) & (kFlagI | kFlagD | kFlagM | kFlagX))
                << "opcode " << int(op);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace KMRD::test
