// The run-loop pass and its parts with the recording fakes, the real accelerator and the real sound CPU: sound catch-up, events one per pass, the accelerator's interleaving, requests and
// interrupt countdowns with the real entries, the accelerator step and the catch-up after a DMA,
// the $7F40 loop, a halted main CPU, and the sound-CPU step.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/cpu/RunLoops.h"
#include "emulator/cpu/tests/TestSystem.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/stubs/StandIns.h"

namespace KMRD::test {
namespace {

// A main-CPU instruction of a fixed cost that records where the sound CPU stood when it ran.
struct CostlyOp : CPU {
    // Installed in the step slot: records the two counters before the default step.
    void recordingStep() {
        soundAtStep.push_back(system().audio.cpu.cycles);
        mainAtStep.push_back(cycles);
        CPU::step();
    }
    void run() {
        ++runs;
        cycles += nextCost.empty() ? cost : nextCost.front();
        if (!nextCost.empty()) nextCost.erase(nextCost.begin());
    }
    static inline int32_t cost = 6000;
    static inline int runs = 0;
    static inline std::vector<int32_t> nextCost;
    static inline std::vector<int32_t> soundAtStep, mainAtStep;
};

// The accelerator runs NOPs from I-RAM: each step the opcode fetch there plus one internal operation.
constexpr uint32_t kAcceleratorIo = 1024;
constexpr int32_t kAcceleratorInstruction = kAccessAcceleratorIram + int32_t(kAcceleratorIo);
constexpr uint16_t kProgramStart = 0x3000;
constexpr uint8_t kNop = 0xEA, kWdm = 0x42, kStaAbsolute = 0x8D, kLdaImmediate = 0xA9;

class RunLoop : public SystemTest {
protected:
    void SetUp() override {
        SystemTest::SetUp();
        sys->audio.bindPointers();
        KMRDEmuCore::s_system = sys.get();
        SoundCPU::s_titleNumber = 0;
        sys->powerOn();
        sys->ppu.nVisibleLines = 224;  // the picture unit's fake leaves it 0
        sys->stepFunction = static_cast<CPU::Handler>(&CostlyOp::recordingStep);
        for (auto& handler : CPU::s_opcodeDispatch) handler = static_cast<CPU::Handler>(&CostlyOp::run);
        CostlyOp::cost = 6000;
        CostlyOp::nextCost.clear();
        CostlyOp::runs = 0;
        CostlyOp::soundAtStep.clear();
        CostlyOp::mainAtStep.clear();
        standins::resetCounters();
        fakes::FakeLog::reset();
        loadAcceleratorProgram({});
    }
    // The accelerator in emulation mode at $00:3000 of its I-RAM, which holds `program` followed by
    // NOPs; its registers at $00:2000.
    void loadAcceleratorProgram(std::vector<uint8_t> program) {
        std::fill(std::begin(kx1Iram), std::end(kx1Iram), kNop);
        std::copy(program.begin(), program.end(), kx1Iram);
        KX1& k = sys->kx1;
        k.iram = kx1Iram;
        k.io = kAcceleratorIo;
        const uint32_t iramPage = pageIndex(0, kProgramStart), registerPage = pageIndex(0, 0x2000);
        k.pages.read[iramPage] = k.pages.write[iramPage] = kPageAcceleratorIram;
        k.pages.accessTime[iramPage] = kAccessAcceleratorIram;
        k.pages.read[registerPage] = k.pages.write[registerPage] = kPagePictureIo;
        k.pages.accessTime[registerPage] = kAccessFast;
        k.pbr = 0;
        k.pc = kProgramStart;
        k.flagE = 1;
        KX1_CPU65816<KX1Core>::setP(k, 0x34);
        k.a = 0x20;  // what STA $2200 writes to hold the accelerator
    }
    alignas(16) uint8_t kx1Iram[2048] = {};
    void TearDown() override {
        KMRDEmuCore::s_system = nullptr;
        SystemTest::TearDown();
    }
    // Runs `passes` passes of the plain loop; `after` sees the record after each pass's
    // instruction, before its event check. The last pass ends the frame as the vertical blank does.
    template <class After>
    void runPasses(int passes, After after) {
        int pass = 0;
        runloop::runPasses(*sys, [&](System& s) {
            after(s, ++pass);
            if (pass == passes) s.finishFrame();
        });
        sys->frameDone = 0;
    }
};

TEST_F(RunLoop, SoundCpuRunsAheadBeforeEachInstruction) {
    sys->cycles = 1000;
    sys->audio.cpu.cycles = 1000;  // equal: the sound CPU must run first
    runPasses(3, [](System&, int) {});
    ASSERT_EQ(CostlyOp::soundAtStep.size(), 3u);
    EXPECT_GT(CostlyOp::soundAtStep[0], 1000);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_GT(CostlyOp::soundAtStep[i], CostlyOp::mainAtStep[i]) << "instruction " << i;
}

TEST_F(RunLoop, EventsOvershotByOneInstructionComeOnePerPass) {
    // From just before HDMA, one instruction (a long DMA) passes HDMA and the line end.
    sys->cycles = System::s_hblankPosition - 10;
    sys->audio.cpu.cycles = sys->cycles + 1;
    CostlyOp::nextCost = {200000, 100, 100};
    std::vector<std::pair<int, int>> seen;  // (current line, pending kind) before each pass's check
    runPasses(3, [&](System& s, int) { seen.push_back({s.currentLine, s.eventKind}); });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(0, int(Hdma)));
    EXPECT_EQ(seen[1], std::make_pair(0, int(EndOfLine))) << "HDMA handled after the long instruction";
    EXPECT_EQ(seen[2], std::make_pair(1, int(Refresh))) << "the line end one instruction later";
}

TEST_F(RunLoop, AcceleratorStepLimitAndFullCatchUp) {
    struct Case {
        int32_t limit;
        std::vector<uint64_t> perCall;
    };
    for (const Case& c : {Case{3, {3, 3, 3, 2, 0}}, Case{1, {1, 1, 1}}, Case{-1, {11, 0}}}) {
        sys->cycles = 500000;
        sys->kx1.cycles = sys->cycles - 10 * kAcceleratorInstruction;
        sys->kx1.held = 0;
        for (size_t i = 0; i < c.perCall.size(); ++i) {
            const uint16_t pcBefore = sys->kx1.pc;
            runloop::interleaveAccelerator(*sys, c.limit);
            EXPECT_EQ(uint64_t(sys->kx1.pc - pcBefore), c.perCall[i]) << "limit " << c.limit << " call " << i;
        }
        if (c.limit != 1) {
            EXPECT_GT(sys->kx1.cycles, sys->cycles) << "limit " << c.limit;
        }
    }
}

TEST_F(RunLoop, HaltedAcceleratorDoesNotMove) {
    sys->cycles = 500000;
    sys->kx1.cycles = 1000;
    sys->kx1.held = 1;
    runloop::interleaveAccelerator(*sys, -1);
    runloop::stepAccelerator(sys->kx1);
    EXPECT_EQ(sys->kx1.pc, kProgramStart);
    EXPECT_EQ(sys->kx1.cycles, 1000);
}

// An accelerator that holds itself through $2200 charges nothing more: the unlimited catch-up and
// the catch-up after a DMA must stop there instead of spinning.
TEST_F(RunLoop, AcceleratorHoldingItselfEndsItsRun) {
    struct Case {
        const char* name;
        uint16_t title;
        uint8_t fitted, heldBefore;
        int holdsAfter;              // instructions before it writes $2200 = $20 (0: never)
        int32_t behind;              // instructions it is behind the main CPU
        uint64_t instructions;
        int32_t cyclesAfter;         // relative to the main CPU's counter
    };
    constexpr int32_t kStep = kAcceleratorInstruction;
    // STA $2200 (A = $20): the fetch, two operand bytes in I-RAM, the register write free.
    constexpr int32_t kHold = 3 * kAccessAcceleratorIram;
    const Case cases[] = {
        {"unlimited loop, holds itself", 4382, 1, 0, 3, 10, 3, 2 * kStep + kHold - 10 * kStep},
        {"DMA catch-up, title 4256", 4256, 1, 0, 0, 10, 11, kStep},
        {"DMA catch-up, title 4256, holds itself", 4256, 1, 0, 4, 10, 4, 3 * kStep + kHold - 10 * kStep},
        {"DMA catch-up, title 4200 moves the clock only", 4200, 1, 0, 0, 10, 0, 0},
        {"DMA catch-up, title 4200, already ahead", 4200, 1, 0, 0, -2, 0, 2 * kStep},
        {"DMA catch-up, held", 4256, 1, 1, 0, 10, 0, -10 * kStep},
        {"DMA catch-up, no accelerator", 4256, 0, 0, 0, 10, 0, -10 * kStep},
    };
    for (const Case& c : cases) {
        System::s_load.titleNumber = c.title;
        System::s_load.acceleratorFitted = c.fitted;
        // NOPs, the last of them replaced by the store that holds the accelerator.
        std::vector<uint8_t> program;
        if (c.holdsAfter > 0) {
            program.assign(size_t(c.holdsAfter - 1), kNop);
            program.insert(program.end(), {kStaAbsolute, 0x00, 0x22});
        }
        loadAcceleratorProgram(program);
        sys->cycles = 500000;
        sys->eventTarget = sys->cycles + 1;  // no event falls due in the catch-up
        sys->kx1.held = c.heldBefore;
        sys->kx1.cycles = sys->cycles - c.behind * kStep;
        if (c.title == 4382)
            runloop::interleaveAccelerator(*sys, -1);
        else
            KX1_CPU65816<KX1Core>::exec(*sys);
        const uint32_t moved = sys->kx1.pc - kProgramStart;
        EXPECT_EQ(c.holdsAfter && moved ? moved - 2 : moved, c.instructions) << c.name;
        EXPECT_EQ(sys->kx1.cycles - sys->cycles, c.cyclesAfter) << c.name;
        EXPECT_EQ(sys->kx1.held, c.heldBefore || c.holdsAfter ? 1 : 0) << c.name;
    }
}

TEST_F(RunLoop, AcceleratorRequestsToTheMainCpu) {
    struct Case {
        const char* name;
        uint8_t enable, request, flagsBefore, waiting;
        int32_t delayBefore;
        uint8_t flagsAfter, sourcesAfter, waitingAfter;
        int32_t delayAfter;
        uint32_t pcStep;
    };
    const Case cases[] = {
        {"request without enable", 0x00, 0x80, 0, 0, 7, 0x00, 0x00, 0, 7, 0},
        {"bit 7, running", 0x80, 0x80, 0, 0, 7, 0x40, 0x10, 0, 1, 0},
        {"bit 7, in WAI", 0x80, 0x80, 0, 1, 7, 0x40, 0x10, 0, 0, 1},
        {"bit 5", 0x20, 0x20, 0, 0, 7, 0x40, 0x10, 0, 1, 0},
        {"enable of the other kind", 0x80, 0x20, 0, 0, 7, 0x00, 0x00, 0, 7, 0},
        {"IRQ already pending", 0xA0, 0xA0, 0x40, 1, 5, 0x40, 0x00, 1, 5, 0},
    };
    for (const Case& c : cases) {
        sys->kx1.held = 1;
        sys->kx1.interruptPending = 0;
        sys->kx1.cpuIrqEnable = c.enable;
        sys->kx1.cpuStatus = c.request;
        sys->interruptFlags = c.flagsBefore;
        sys->irqSources = 0;
        sys->waitHalted = c.waiting;
        sys->irqDelay = c.delayBefore;
        sys->programCounter = 0x8000;
        runloop::interleaveAccelerator(*sys, 3);
        EXPECT_EQ(sys->interruptFlags, c.flagsAfter) << c.name;
        EXPECT_EQ(sys->irqSources, c.sourcesAfter) << c.name;
        EXPECT_EQ(sys->waitHalted, c.waitingAfter) << c.name;
        EXPECT_EQ(sys->irqDelay, c.delayAfter) << c.name;
        EXPECT_EQ(sys->programCounter, 0x8000 + c.pcStep) << c.name;
        EXPECT_EQ(sys->kx1.cpuStatus, c.request) << c.name << ": the request stays until $2202";
    }
}

TEST_F(RunLoop, AcceleratorInterruptCountdowns) {
    enum Entry { None, Nmi, Irq };
    struct Case {
        const char* name;
        uint8_t flags, sources, flagI;
        int32_t nmiDelay, irqDelay;
        uint8_t flagsAfter, sourcesAfter;
        int32_t nmiAfter, irqAfter;
        Entry entry;
    };
    const Case cases[] = {
        {"NMI at countdown 1", 0x80, 0, 0, 1, 0, 0x00, 0, 0, 0, Nmi},
        {"NMI whatever I holds", 0x80, 0, 1, 1, 0, 0x00, 0, 0, 0, Nmi},
        {"NMI counting", 0x80, 0, 0, 3, 0, 0x80, 0, 2, 0, None},
        {"IRQ with sources clear is dropped", 0x40, 0x00, 0, 0, 0, 0x00, 0x00, 0, 0, None},
        {"IRQ entered, one-shot source cleared", 0x40, 0x80, 0, 0, 0, 0x40, 0x00, 0, 0, Irq},
        {"IRQ entered, other source kept", 0x40, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0, Irq},
        {"IRQ held by I", 0x40, 0x40, 1, 0, 0, 0x40, 0x40, 0, 0, None},
        {"IRQ countdown waits at 1 under I", 0x40, 0x40, 1, 0, 1, 0x40, 0x40, 0, 1, None},
        {"IRQ countdown", 0x40, 0x40, 0, 0, 2, 0x40, 0x40, 0, 1, None},
        // The NMI entry sets I, so the IRQ due in the same advance waits.
        {"both", 0xC0, 0x80, 0, 1, 0, 0x40, 0x80, 0, 0, Nmi},
    };
    KX1& k = sys->kx1;
    uint8_t iram[2048] = {};
    setUpAccelerator(*sys, cartridgeRam.data(), iram, 4000);  // the vector addresses
    alignas(16) static uint8_t stack[4096];
    k.pages.read[0] = k.pages.write[0] = hostEntry(stack);  // $00:0000-$0FFF
    const uint8_t vectors[4] = {0x00, 0x90, 0x00, 0xA0};     // $2205-$2208: NMI $9000, IRQ $A000
    for (int i = 0; i < 4; ++i) k.writeRegister(uint16_t(0x2205 + i), vectors[i]);
    for (const Case& c : cases) {
        std::fill(std::begin(stack), std::end(stack), 0);
        KX1_CPU65816<KX1Core>::reset(k);  // emulation mode, S = $01FF
        k.pc = 0x8123;
        k.interruptPending = c.flags;
        k.irqSource = c.sources;
        k.flagI = c.flagI;
        k.pDirty = 1;
        k.nmiDelay = c.nmiDelay;
        k.irqDelay = c.irqDelay;
        sys->tickKX1Interrupts();
        EXPECT_EQ(k.interruptPending, c.flagsAfter) << c.name;
        EXPECT_EQ(k.irqSource, c.sourcesAfter) << c.name;
        EXPECT_EQ(k.nmiDelay, c.nmiAfter) << c.name;
        EXPECT_EQ(k.irqDelay, c.irqAfter) << c.name;
        const uint16_t pcAfter = c.entry == Nmi ? 0x9000 : c.entry == Irq ? 0xA000 : 0x8123;
        EXPECT_EQ(k.pc, pcAfter) << c.name;
        EXPECT_EQ(k.s, c.entry == None ? 0x01FF : 0x01FC) << c.name;
        if (c.entry != None) {
            EXPECT_EQ(stack[0x1FF], 0x81) << c.name << ": PC high";
            EXPECT_EQ(stack[0x1FE], 0x23) << c.name << ": PC low";
            EXPECT_EQ(stack[0x1FD], 0x30 | c.flagI << 2) << c.name << ": P, bits 4 and 5 set";
            EXPECT_EQ(k.flagI, 1) << c.name;
        }
    }
}

TEST_F(RunLoop, AcceleratorStepFetchesThroughItsPageTable) {
    KX1& k = sys->kx1;
    alignas(16) static uint8_t block[4096];
    const uint8_t loadImmediate[] = {kLdaImmediate, 0x34, 0x12};  // LDA #: one operand byte or two by the row
    std::copy(std::begin(loadImmediate), std::end(loadImmediate), block + 0x123);
    uint8_t iram[2048] = {};
    k.iram = iram;
    k.pages.read[pageIndex(0x12, 0x8000)] = hostEntry(block);
    k.pages.accessTime[pageIndex(0x12, 0x8000)] = 1234;
    k.pages.read[pageIndex(0x00, 0x2000)] = kPagePictureIo;
    k.pages.accessTime[pageIndex(0x00, 0x2000)] = kAccessFast;
    k.cpuStatus = kNop;  // what $2300 reads
    k.openBus = kWdm;
    k.held = 0;

    constexpr int32_t io = int32_t(kAcceleratorIo);
    struct Case {
        uint16_t bank;
        uint16_t pc;
        uint8_t widthMode;
        int32_t cost;
        uint16_t bankAfter;
        uint16_t pcAfter;
        uint16_t aAfter;
    };
    const Case cases[] = {
        {0x12, 0x8123, 2, 2 * 1234, 0x12, 0x8125, 0x0034},
        {0x12, 0x8123, 1, 3 * 1234, 0x12, 0x8126, 0x1234},    // the row of the width mode
        {0x00, 0x2300, 0, kAccessFast + io, 0x00, 0x2301, 0},  // accelerator register: NOP
        {0x00, 0x2100, 3, kAccessFast + io, 0x00, 0x2101, 0},  // below $2200: open bus, WDM
        {0x12, 0xFFFF, 2, kAccessSlow + io, 0x13, 0x0000, 0},  // the program address carries into the bank
        {0xFF, 0xFFFF, 2, kAccessSlow + io, 0x100, 0x0000, 0},  // ... and past bank $FF into the high byte
        {0x112, 0x8123, 2, 2 * 1234, 0x112, 0x8125, 0x0034},    // the lookup takes the bank byte alone
    };
    for (const Case& c : cases) {
        k.pbr = c.bank;
        k.pc = c.pc;
        k.widthMode = c.widthMode;
        k.a = 0;
        k.cycles = 0;
        runloop::stepAccelerator(k);
        EXPECT_EQ(k.cycles, c.cost) << std::hex << c.pc;
        EXPECT_EQ(k.pbr, c.bankAfter) << std::hex << c.pc;
        EXPECT_EQ(k.pc, c.pcAfter) << std::hex << c.pc;
        EXPECT_EQ(k.a, c.aAfter) << std::hex << c.pc;
        EXPECT_EQ(k.openBus, kWdm) << "the opcode fetch leaves the latch";
    }
}

TEST_F(RunLoop, Coprocessor7F40GetsSixCallsPerInstruction) {
    // A program of no-operations from word 0 of a ROM of zeros: one word per runner step.
    std::vector<uint8_t> rom(1u << 20, 0);
    sys->romImage = rom.data();
    sys->romSize = uint32_t(rom.size());
    Coprocessor7F40& coprocessor = sys->coprocessor7F40;
    coprocessor.programBase = rom.data();
    coprocessor.write8(0x7F4F, 0);  // start at page 0, word 0
    CostlyOp::cost = 40000;
    sys->runLoopCoprocessor7F40();
    EXPECT_EQ(sys->frameDone, 1) << "the loop leaves frame-done set for the frame runner";
    ASSERT_GT(CostlyOp::runs, 100);
    ASSERT_EQ(coprocessor.busy, Coprocessor7F40::kRunning);
    const int words = coprocessor.pageTags[coprocessor.slot] * 256 + coprocessor.pc;
    EXPECT_EQ(words, 6 * CostlyOp::runs);
    sys->romImage = nullptr;
}

TEST_F(RunLoop, HaltedMainCpuStillReachesTheFrameEnd) {
    sys->halted = 1;
    for (int frame = 1; frame <= 3; ++frame) {
        sys->runLoop();
        sys->frameDone = 0;
        EXPECT_EQ(sys->frameNumber, uint32_t(frame));
    }
    EXPECT_EQ(CostlyOp::runs, 0) << "a halted CPU runs no instruction";
}

// ---- the sound-CPU step

class RunSmp : public RunLoop {
protected:
    SoundCPU& cpu() { return sys->audio.cpu; }
};

TEST_F(RunSmp, BootRomAtTheTopOfMemory) {
    // Boot ROM byte 63 is $FF (STOP, which marks the CPU stopped); the RAM below it holds a NOP.
    ASSERT_EQ(SoundCPU::s_bootRom[63], 0xFF);
    for (const uint8_t mapped : {1, 0}) {
        cpu().ram[0xFFFF] = 0x00;
        cpu().bootRomEnabled = mapped;
        cpu().stopped = 0;
        cpu().pc = 0xFFFF;
        sys->runSMP();
        EXPECT_EQ(cpu().pc, 0x0000) << "boot ROM mapped " << int(mapped);
        EXPECT_EQ(cpu().stopped, mapped) << "boot ROM mapped " << int(mapped);
    }
}

TEST_F(RunSmp, CounterRegisterIsClearedByTheFetch) {
    cpu().ram[0xFD] = 0xFF;  // STOP as the counter value
    cpu().stopped = 0;
    cpu().pc = 0xFD;
    sys->runSMP();
    EXPECT_EQ(cpu().stopped, 1);
    EXPECT_EQ(cpu().ram[0xFD], 0);
    EXPECT_EQ(cpu().pc, 0xFE);
}

TEST_F(RunSmp, StallCountdownOfTitles4363To4365) {
    struct Case {
        uint16_t title;
        uint32_t before, after;
    };
    const Case cases[] = {{4363, 50, 38}, {4364, 38, 37}, {4365, 0, 0}, {4365, 1, 0}, {4000, 50, 50}, {4366, 50, 50}};
    for (const Case& c : cases) {
        for (const bool inlineCopy : {false, true}) {
            SoundCPU::s_titleNumber = c.title;
            cpu().ram[0x0300] = 0x00;  // NOP
            cpu().pc = 0x0300;
            sys->audio.portClearCountdown = c.before;
            if (inlineCopy)
                runloop::stepSound(cpu(), sys->audio);
            else
                sys->runSMP();
            EXPECT_EQ(sys->audio.portClearCountdown, c.after) << "title " << c.title << " from " << c.before
                                                              << (inlineCopy ? " (run-loop copy)" : "");
        }
    }
    SoundCPU::s_titleNumber = 0;
}

}  // namespace
}  // namespace KMRD::test
