// The accelerator's reset and hold through $2200, its interrupt requests, delays and entries, the
// packing of P with the width mode, and its stack operations.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"
#include "emulator/cpu/RunLoops.h"

namespace KMRD::test {
namespace {

// Becomes CPU::internalCycle in SetUp. With D's low byte zero, the reset state's dpIndexPenalty
// below comes out equal to it (0x800).
constexpr int32_t kIoTime = 0x800;  // the main CPU's internal operation with the accelerator fitted

class Kx1Execution : public Kx1Test {
protected:
    void SetUp() override {
        Kx1Test::SetUp();
        CPU::internalCycle = kIoTime;
        mapAccelerator(1u << 20, 5);
    }
    // The main CPU's bus: it writes $2200-$22FF.
    void cpuWrite(uint16_t address, uint8_t value) { sys->write8(0x00, address, value); }
    // Writes each vector low byte first, in the pairs $2203/$2204 (reset), $2205/$2206 (NMI) and
    // $2207/$2208 (IRQ). For example, a reset vector of 0x3000 puts 0x00 at $2203 and 0x30 at
    // $2204.
    void setVectors(uint16_t reset, uint16_t nmi, uint16_t irq) {
        for (const auto& [address, vector] : {std::pair{0x2203, reset}, {0x2205, nmi}, {0x2207, irq}}) {
            cpuWrite(uint16_t(address), uint8_t(vector));
            cpuWrite(uint16_t(address + 1), uint8_t(vector >> 8));
        }
    }
};

TEST_F(Kx1Execution, ResetAndHold) {
    KX1& k = kx1();
    EXPECT_EQ(k.held, 1) << "built held";
    k.pc = 0x1234;
    k.s = 0x0555;
    k.flagE = 0;
    k.cycles = 777;
    k.a = k.x = k.y = k.d = 0x4321;
    k.dbr = 0x7E;
    k.openBus = 0x99;
    k.waiting = 1;
    setVectors(0x3000, 0x9000, 0xA000);

    // Bit 5 (0x20) of $2200 holds the accelerator. Writing it while already held must leave the
    // registers as they were.
    cpuWrite(0x2200, 0x20);
    EXPECT_EQ(k.held, 1);
    EXPECT_EQ(k.pc, 0x1234) << "holding again resets nothing";

    // The release from held is what resets: each register set above is expected back at its reset
    // value.
    cpuWrite(0x2200, 0x00);
    EXPECT_EQ(k.held, 0);
    const std::vector<std::pair<const char*, uint32_t>> state = {
        {"pc", k.pc},       {"pbr", k.pbr},           {"E", k.flagE},
        {"S", k.s},         {"P", Cpu::getP(k)},      {"row", k.widthMode},
        {"wideA", k.wideA}, {"narrowIndex", k.narrowIndex}, {"cycles", uint32_t(k.cycles)},
        {"A", k.a},         {"X", k.x},               {"Y", k.y},
        {"D", k.d},         {"DBR", k.dbr},           {"dpPenalty", k.dpPenalty},
        {"dpIndexPenalty", k.dpIndexPenalty},        {"openBus", k.openBus},
        {"waiting", k.waiting},
    };
    const std::vector<uint32_t> expected = {0x3000, 0, 1, 0x01FF, 0x34, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x800, 0, 0};
    for (size_t i = 0; i < state.size(); ++i) EXPECT_EQ(state[i].second, expected[i]) << state[i].first;

    // Released, it runs from the vector: the fetch from I-RAM and the NOP's own charge.
    iram[0] = 0xEA;
    // $3000 reads iram[0], so the step fetches the NOP placed there. It is charged one I-RAM
    // access plus k.io.
    runloop::stepAccelerator(k);
    EXPECT_EQ(k.pc, 0x3001);
    EXPECT_EQ(k.cycles, kAccessAcceleratorIram + int32_t(k.io));

    // A recognisable pc shows whether the following write resets anything.
    k.pc = 0x4444;
    cpuWrite(0x2200, 0x00);
    EXPECT_EQ(k.pc, 0x4444) << "a second release resets nothing";

    // Held again, with an NMI requested in the same write: no step, yet the delay runs out and the
    // entry is made.
    cpuWrite(0x220A, 0x10);
    // 0x30 is hold (0x20) plus an NMI request (0x10) in one write.
    cpuWrite(0x2200, 0x30);
    EXPECT_EQ(k.held, 1);
    const int32_t cycles = k.cycles;
    // While held, stepAccelerator changes neither cycles nor pc. Only tickKX1Interrupts advances
    // the NMI delay, which enters on the fourth tick, matching the NMI rows of the next test.
    for (int tick = 0; tick < 4; ++tick) {
        runloop::stepAccelerator(k);
        EXPECT_EQ(k.cycles, cycles) << "tick " << tick;
        EXPECT_EQ(k.pc, 0x4444) << "tick " << tick;
        sys->tickKX1Interrupts();
    }
    EXPECT_EQ(k.pc, 0x9000) << "the NMI entered while held";
}

TEST_F(Kx1Execution, InterruptRequestsDelaysAndEntry) {
    enum Request { NmiWrite, IrqWrite, DmaFinished };
    struct Row {
        const char* name;
        Request request;
        uint8_t enable;       // $220A
        uint8_t native;       // else emulation mode
        uint8_t flagI;
        uint8_t waiting;      // in WAI at pc (WAI leaves PC on itself)
        uint16_t pc;
        int clearIAfter;      // the advance after which the program clears I (0: never)
        int enteredAt;        // the advance that enters (0: none within eight)
        uint16_t vector;
        std::vector<uint8_t> pushed;  // from $01FF down; the last is P, pushed with D set
        int32_t charge;       // of the entering advance
        uint16_t pcAfter;     // when nothing is entered
    };
    // The entry reads both vector bytes from the register page.
    constexpr int32_t kVectorPage = 2 * kAccessFast;  // the vectors are registers: page $2000
    constexpr int32_t kIo = 1024;
    const Row rows[] = {
        {"NMI at the fourth advance", NmiWrite, 0x10, 0, 0, 0, 0x8123, 0, 4, 0x9000, {0x81, 0x23, 0x38},
         kVectorPage + kIo, 0},
        {"NMI whatever I holds", NmiWrite, 0x10, 0, 1, 0, 0x8123, 0, 4, 0x9000, {0x81, 0x23, 0x3C},
         kVectorPage + kIo, 0},
        {"NMI not enabled", NmiWrite, 0xE0, 0, 0, 0, 0x8123, 0, 0, 0, {}, 0, 0x8123},
        {"IRQ at the second advance", IrqWrite, 0x80, 0, 0, 0, 0x8123, 0, 2, 0xA000, {0x81, 0x23, 0x38},
         kVectorPage + kIo, 0},
        {"IRQ in native mode pushes PBR first", IrqWrite, 0x80, 1, 0, 0, 0x8123, 0, 2, 0xA000,
         {0x12, 0x81, 0x23, 0x08}, kVectorPage + 2 * kIo, 0},
        {"IRQ under I waits until I clears", IrqWrite, 0x80, 0, 1, 0, 0x8123, 5, 7, 0xA000,
         {0x81, 0x23, 0x38}, kVectorPage + kIo, 0},
        {"IRQ not enabled", IrqWrite, 0x70, 0, 0, 0, 0x8123, 0, 0, 0, {}, 0, 0x8123},
        {"DMA finished alone lapses", DmaFinished, 0x20, 0, 0, 0, 0x8123, 0, 0, 0, {}, 0, 0x8123},
        {"a request ends WAI", IrqWrite, 0x80, 0, 1, 1, 0x3456, 0, 0, 0, {}, 0, 0x3457},
        {"... and the entry pushes the address after it", IrqWrite, 0x80, 0, 0, 1, 0x3456, 0, 2, 0xA000,
         {0x34, 0x57, 0x38}, kVectorPage + kIo, 0},
        {"WAI at the end of a bank resumes in the next", NmiWrite, 0x10, 1, 0, 1, 0xFFFF, 0, 4, 0x9000,
         {0x13, 0x00, 0x00, 0x08}, kVectorPage + 2 * kIo, 0},
        {"a request that is not enabled leaves WAI", IrqWrite, 0x00, 0, 0, 1, 0x3456, 0, 0, 0, {}, 0, 0x3456},
    };
    for (const Row& row : rows) {
        SetUp();
        KX1& k = kx1();
        setVectors(0x3000, 0x9000, 0xA000);
        // The reset that the release performs gives each row the same start: emulation mode, S
        // $01FF, pbr 0.
        cpuWrite(0x2200, 0x00);  // released and reset: emulation mode, S = $01FF
        if (row.native) {
            k.flagE = 0;
            k.pbr = 0x12;
        }
        k.pc = row.pc;
        // For example, emulation mode with flagI 1 gives 0x08 | 0x04 | 0x30 = 0x3C, the P the
        // second row expects pushed.
        Cpu::setP(k, uint8_t(0x08 | row.flagI << 2 | (row.native ? 0 : 0x30)));  // D set: entry clears it
        k.waiting = row.waiting;
        cpuWrite(0x220A, row.enable);
        if (row.request == DmaFinished)
            k.requestInterrupt(Kx1Request::DmaFinished);
        else
            cpuWrite(0x2200, row.request == NmiWrite ? 0x10 : 0x80);
        // Upper nibble of the status: 0x10 NMI, 0x80 IRQ, 0x20 DMA finished.
        EXPECT_EQ(k.kx1Status & 0xF0, row.request == NmiWrite ? 0x10 : row.request == IrqWrite ? 0x80 : 0x20)
            << row.name << ": the status bit is set even when not enabled";
        if (row.waiting) {
            // WAI ends on the request write whenever the row's enable byte is nonzero. With enable
            // 0x00 the accelerator keeps waiting and pc stays on the WAI.
            EXPECT_EQ(k.waiting, row.enable ? 0 : 1) << row.name;
        }

        int entered = 0;
        int32_t charge = 0;
        // Nothing is stepped here, so pc changes only by an interrupt entry. The charge is
        // measured on that one tick. Eight ticks is enough to cover the latest expected entry,
        // tick 7.
        for (int tick = 1; tick <= 8 && !entered; ++tick) {
            const int32_t before = k.cycles;
            const uint16_t pc = k.pc;
            sys->tickKX1Interrupts();
            if (k.pc != pc) {
                entered = tick;
                charge = k.cycles - before;
            }
            if (tick == row.clearIAfter) {
                EXPECT_EQ(k.irqDelay, 1) << row.name << ": the delay waits at 1 under I";
                k.flagI = 0;
                // Changing a flag byte directly needs pDirty so the packed P is rebuilt from the
                // flag bytes.
                k.pDirty = 1;
            }
        }
        EXPECT_EQ(entered, row.enteredAt) << row.name;
        if (!row.enteredAt) {
            EXPECT_EQ(k.pc, row.pcAfter) << row.name;
            // An unentered request pushes nothing.
            EXPECT_EQ(k.s, 0x01FF) << row.name;
            continue;
        }
        EXPECT_EQ(k.pc, row.vector) << row.name;
        EXPECT_EQ(k.pbr, 0) << row.name;
        EXPECT_EQ(charge, row.charge) << row.name;
        std::vector<uint8_t> pushed;
        // The stack's page-1 bytes are read from iram at the same offsets, $01FF downward.
        for (size_t i = 0; i < row.pushed.size(); ++i) pushed.push_back(iram[0x1FF - i]);
        EXPECT_EQ(pushed, row.pushed) << row.name;
        EXPECT_EQ(k.s, 0x01FF - row.pushed.size()) << row.name;
        // After the entry the latch holds the last byte pushed, which is P.
        EXPECT_EQ(k.openBus, row.pushed.back()) << row.name << ": the latch holds the pushed P";
        EXPECT_EQ(k.flagI, 1) << row.name;
        EXPECT_EQ(k.flagD, 0) << row.name;
        EXPECT_EQ(Cpu::getP(k) & 0x0C, 0x04) << row.name;
    }
}

TEST_F(Kx1Execution, PackedFlagsAndWidthMode) {
    KX1& k = kx1();
    for (uint8_t e = 0; e < 2; ++e) {
        for (uint8_t m = 0; m < 2; ++m) {
            for (uint8_t x = 0; x < 2; ++x) {
                // In emulation mode the row is always 2. Otherwise M=1 gives 0 and M=0 gives 1,
                // plus 2 when X=1. For example, M 0 X 1 in native mode is row 3: wide A with
                // narrow index.
                const uint8_t row = e ? 2 : uint8_t((m ? 0 : 1) + (x ? 2 : 0));
                // 0xC3 sets N, V, Z and C. X goes in bit 4 and M in bit 5.
                const uint8_t p = uint8_t(0xC3 | x << 4 | m << 5);
                std::ostringstream name;
                name << "E " << int(e) << " M " << int(m) << " X " << int(x);
                k.flagE = e;
                Cpu::setP(k, p);
                EXPECT_EQ(k.widthMode, row) << name.str();
                EXPECT_EQ(k.wideA, row == 1 || row == 3 ? 1 : 0) << name.str();
                EXPECT_EQ(k.narrowIndex, row >= 2 ? 2 : 0) << name.str();
                EXPECT_EQ(k.flagM, m) << name.str() << ": M keeps the bit as written";
                EXPECT_EQ(k.flagX, x) << name.str();
                // In emulation mode bits 4 and 5 read back as 1. For example, e=1, m=0, x=0 writes
                // 0xC3 and reads 0xF3.
                EXPECT_EQ(Cpu::getP(k), e ? (p | 0x30) : p) << name.str();
                // From the flag bytes again, as a handler leaves them.
                k.flagN = 0;
                k.flagC = 0;
                k.pDirty = 1;
                // Clearing N (0x80) and C (0x01) with pDirty set makes getP rebuild from the flag
                // bytes: 0xF3 becomes 0x72.
                EXPECT_EQ(Cpu::getP(k), uint8_t((e ? (p | 0x30) : p) & ~0x81)) << name.str();
                EXPECT_EQ(k.pDirty, 0) << name.str();
                k.flagM = m;
                k.flagX = x;
                // Rebuilds the width mode from the flag bytes, as a handler that changes M or X
                // directly must.
                Cpu::updateMode(k);
                EXPECT_EQ(k.widthMode, row) << name.str();
            }
        }
    }
}

TEST_F(Kx1Execution, StackOperations) {
    enum Op { Push8, Push16, Push24, Pull8, Pull16, Pull24 };
    struct Row {
        const char* name;
        uint8_t e;
        uint16_t s;
        Op op;
        uint32_t value;  // pushed (bank in bits 16-23), or expected pulled
        std::vector<std::pair<uint16_t, uint8_t>> bytes;  // written by a push, or there before a pull
        uint16_t sAfter;
        int32_t charge;
    };
    // Two pages of stack with times of their own.
    constexpr int32_t kFirst = 100, kSecond = 300;
    const Row rows[] = {
        {"push8 at $0100 in emulation mode", 1, 0x0100, Push8, 0xAB, {{0x0100, 0xAB}}, 0x01FF, 0},
        {"push16 at $0100: the low byte below page 1", 1, 0x0100, Push16, 0x1234, {{0x0100, 0x12}, {0x00FF, 0x34}},
         0x01FE, 0},
        {"pull16 at $01FE reads $01FF and $0200", 1, 0x01FE, Pull16, 0x1234, {{0x01FF, 0x34}, {0x0200, 0x12}},
         0x0100, 2 * kFirst},
        {"pull8 at $01FF leaves the page-1 rule to its caller", 1, 0x01FF, Pull8, 0x5A, {{0x0200, 0x5A}}, 0x0200,
         kFirst},
        {"push8 at $0000 in native mode", 0, 0x0000, Push8, 0xCD, {{0x0000, 0xCD}}, 0xFFFF, 0},
        {"pull8 at $FFFF in native mode", 0, 0xFFFF, Pull8, 0x77, {{0x0000, 0x77}}, 0x0000, kFirst},
        {"push24: bank, then high and low", 0, 0x1001, Push24, 0x123456, {{0x1001, 0x12}, {0x1000, 0x34}, {0x0FFF, 0x56}},
         0x0FFE, 0},
        {"pull16 across pages: each byte its page's time", 0, 0x0FFE, Pull16, 0x3456, {{0x0FFF, 0x56}, {0x1000, 0x34}},
         0x1000, kFirst + kSecond},
        {"pull24 across pages", 0, 0x0FFE, Pull24, 0x123456, {{0x0FFF, 0x56}, {0x1000, 0x34}, {0x1001, 0x12}}, 0x1001,
         kFirst + 2 * kSecond},
        {"pull24 in emulation mode: the word's page-1 rule before the bank", 1, 0x01FE, Pull24, 0x123456,
         {{0x01FF, 0x56}, {0x0200, 0x34}, {0x0101, 0x12}}, 0x0101, 3 * kFirst},
        {"push24 at $0101 in emulation mode", 1, 0x0101, Push24, 0x123456,
         {{0x0101, 0x12}, {0x0100, 0x34}, {0x00FF, 0x56}}, 0x01FE, 0},
    };
    KX1& k = kx1();
    // One static buffer backs both pages, so a stack address below $2000 indexes it directly, as
    // `stack[address]` does.
    alignas(16) static uint8_t stack[0x2000];
    for (int page = 0; page < 2; ++page) {
        k.pages.read[page] = k.pages.write[page] = hostEntry(stack + page * 0x1000);
        k.pages.accessTime[page] = int16_t(page ? kSecond : kFirst);
    }
    for (const Row& row : rows) {
        // 0xEE marks untouched bytes. The count below relies on no row writing 0xEE.
        std::fill(std::begin(stack), std::end(stack), 0xEE);
        k.flagE = row.e;
        k.s = row.s;
        k.cycles = 0;
        // A distinct value, so any change to the latch by a push or pull shows.
        k.openBus = 0x42;
        const bool push = row.op == Push8 || row.op == Push16 || row.op == Push24;
        if (!push)
            for (const auto& [address, byte] : row.bytes) stack[address] = byte;
        uint32_t pulled = 0;
        switch (row.op) {
            case Push8: Cpu::push8(k, uint8_t(row.value)); break;
            case Push16: Cpu::push16(k, uint16_t(row.value)); break;
            // push24 takes the bank and the word separately. Per the first push24 row, the bank is
            // written first at S, then the high and low bytes below it.
            case Push24: Cpu::push24(k, uint8_t(row.value >> 16), uint16_t(row.value)); break;
            case Pull8: pulled = Cpu::pull8(k); break;
            case Pull16: pulled = Cpu::pull16(k); break;
            case Pull24: pulled = Cpu::pull24(k); break;
        }
        EXPECT_EQ(k.s, row.sAfter) << row.name;
        EXPECT_EQ(k.cycles, row.charge) << row.name;
        EXPECT_EQ(k.openBus, 0x42) << row.name << ": the latch is never touched";
        if (push) {
            for (const auto& [address, byte] : row.bytes) EXPECT_EQ(stack[address], byte) << row.name << " at " << address;
            // Besides checking the expected bytes, counts every changed byte, so a stray write
            // anywhere in the two pages fails the row.
            const auto written = std::count_if(std::begin(stack), std::end(stack), [](uint8_t b) { return b != 0xEE; });
            EXPECT_EQ(size_t(written), row.bytes.size()) << row.name << ": no other byte written";
        } else {
            EXPECT_EQ(pulled, row.value) << row.name;
        }
    }
}

}  // namespace
}  // namespace KMRD::test
