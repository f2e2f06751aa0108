// Power-on with the recording fakes of the neighbour units: the title table and its registry, the
// instruction set power-on installs, registers, event and I/O state, DMA records, the graphics
// coprocessor's set-up and the reset command.

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "emulator/apu/AudioOutput.h"
#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/TitleTable.h"
#include "emulator/cpu/tests/TestSystem.h"
#include "emulator/shell/KMRDEmu.h"

namespace KMRD::test {
namespace {

// Expands the opcode list into one &CPU::do entry per opcode, in list order. The result is the
// table every index must hold after a plain power-on.
#define KMRD_TEST_DEFAULT(op) &CPU::do##op,
const CPU::Handler kDefaults[256] = {KMRD_FOR_EACH_OPCODE(KMRD_TEST_DEFAULT)};
#undef KMRD_TEST_DEFAULT

// The step function that a title without its own step must end up with.
const CPU::Handler kDefaultStep = static_cast<CPU::Handler>(&CPU::step);

// Marker handlers: distinct functions the registry can hand out.
struct Markers : CPU {
    void variant() { ++calls; }
    void otherVariant() { ++calls; }
    void titleStep() { ++calls; }
    static inline int calls = 0;
};
// Member pointers of the derived Markers are cast to CPU::Handler so the registry accepts them.
// The tests only compare them against what power-on installs.
const CPU::Handler kMarker = static_cast<CPU::Handler>(&Markers::variant);
const CPU::Handler kOtherMarker = static_cast<CPU::Handler>(&Markers::otherVariant);
const CPU::Handler kMarkerStep = static_cast<CPU::Handler>(&Markers::titleStep);

class PowerOn : public SystemTest {
protected:
    // Clears the global title registry and the graphics coprocessor. It then points KMRDEmuCore's
    // static system and instance at this test's objects and binds the audio unit's pointers, all
    // before any test powers on.
    void SetUp() override {
        SystemTest::SetUp();
        clearTitleRegistry();
        g_rzp = RZP{};
        KMRDEmuCore::s_system = sys.get();
        emu = KMRDEmuCore{};
        KMRDEmuCore::s_instance = &emu;
        sys->audio.bindPointers();
    }
    // Undoes SetUp's global state so the next test starts clean. detach runs before g_rzp is
    // replaced, which drops its ROM view, RAM and system pointers.
    void TearDown() override {
        clearTitleRegistry();
        g_rzp.detach();
        g_rzp = RZP{};
        KMRDEmuCore::s_system = nullptr;
        KMRDEmuCore::s_instance = nullptr;
        SystemTest::TearDown();
    }
    // The title number goes through the global load settings, so every power-on in a test uses the
    // last title set here.
    void powerOnTitle(uint16_t title) {
        System::s_load.titleNumber = title;
        sys->powerOn();
    }
    KMRDEmuCore emu{};
};

// Walks every table row, counting titles with at least one variant, total variants, and rows with
// their own step. The set rejects any opcode that a title lists twice.
TEST_F(PowerOn, TitleTableCounts) {
    int dispatchTitles = 0, variants = 0, steps = 0;
    std::set<std::pair<uint16_t, uint8_t>> seen;
    for (const TitleRow& row : titleRows()) {
        dispatchTitles += row.variantCount > 0;
        variants += row.variantCount;
        steps += row.ownStep;
        for (int i = 0; i < row.variantCount; ++i)
            EXPECT_TRUE(seen.insert({row.title, row.opcodes[i]}).second) << "title " << row.title << " lists an opcode twice";
    }
    EXPECT_EQ(dispatchTitles, 126);
    EXPECT_EQ(variants, 500);
    EXPECT_EQ(steps, 19);
    // Settings-only rows and rows that change only the graphics coprocessor.
    for (uint16_t title : {4249, 4250, 4251, 4292, 4293, 4366, 4669, 4670, 4675, 4676}) {
        const TitleRow* row = findTitleRow(title);
        ASSERT_NE(row, nullptr) << title;
        EXPECT_EQ(row->variantCount, 0) << title;
        EXPECT_EQ(row->ownStep, 0) << title;
    }
    // These nineteen titles are every row with its own step, matching the count above.
    for (uint16_t title : {4196, 4242, 4245, 4246, 4247, 4265, 4266, 4267, 4271, 4272, 4273, 4274, 4275, 4338, 4339,
                           4343, 4363, 4364, 4365})
        EXPECT_EQ(findTitleRow(title) ? findTitleRow(title)->ownStep : 0, 1) << title;
    // Title 4000 has no row; the other tests use it as the plain title.
    EXPECT_EQ(findTitleRow(4000), nullptr);
    EXPECT_EQ(findTitleRow(4363)->variantCount, 17);
    EXPECT_EQ(findTitleRow(4353)->variantCount, 16);
}

// Registration succeeds only for a title and opcode pair that the table lists. 4176 lists $6B but
// not $EA and has no own step, while 4265 has one. titleVariant returns its third argument when
// nothing is registered, as $BD shows for 4176.
TEST_F(PowerOn, RegistryRefusesWhatTheTableDoesNotList) {
    EXPECT_TRUE(registerTitleVariant(4176, 0x6B, kMarker));
    EXPECT_FALSE(registerTitleVariant(4177, 0x6B, kMarker));
    EXPECT_FALSE(registerTitleVariant(4176, 0xEA, kMarker));
    EXPECT_FALSE(registerTitleStep(4176, kMarkerStep));
    EXPECT_TRUE(registerTitleStep(4265, kMarkerStep));
    EXPECT_TRUE(titleVariant(4176, 0x6B, nullptr) == kMarker);
    EXPECT_TRUE(titleVariant(4176, 0xBD, kDefaults[0xBD]) == kDefaults[0xBD]);
}

// Titles 0, 4000, 4177 and 65535 all end with the full default dispatch table and step, even with
// a variant registered for 4176.
TEST_F(PowerOn, UnlistedTitleGetsTheDefaults) {
    registerTitleVariant(4176, 0x6B, kMarker);
    for (uint16_t title : {0, 4000, 4177, 65535}) {
        powerOnTitle(title);
        for (int op = 0; op < 256; ++op)
            ASSERT_TRUE(CPU::s_opcodeDispatch[op] == kDefaults[op]) << "title " << title << " opcode " << op;
        EXPECT_TRUE(sys->stepFunction == kDefaultStep) << "title " << title;
    }
}

// Each power-on rewrites the whole dispatch table. Powering on 4177 after 4176 puts $6B back to
// its default, and 4353 installs its $F0 variant while $6B stays at the default.
TEST_F(PowerOn, RegisteredVariantsAreInstalledForTheirTitleOnly) {
    ASSERT_TRUE(registerTitleVariant(4176, 0x6B, kMarker));
    ASSERT_TRUE(registerTitleVariant(4353, 0xF0, kOtherMarker));
    powerOnTitle(4176);
    EXPECT_TRUE(CPU::s_opcodeDispatch[0x6B] == kMarker);
    // Listed but not registered: the default handler.
    EXPECT_TRUE(CPU::s_opcodeDispatch[0xBD] == kDefaults[0xBD]);
    EXPECT_TRUE(CPU::s_opcodeDispatch[0xF0] == kDefaults[0xF0]);
    powerOnTitle(4177);
    EXPECT_TRUE(CPU::s_opcodeDispatch[0x6B] == kDefaults[0x6B]);
    powerOnTitle(4353);
    EXPECT_TRUE(CPU::s_opcodeDispatch[0xF0] == kOtherMarker);
    EXPECT_TRUE(CPU::s_opcodeDispatch[0x6B] == kDefaults[0x6B]);
}

// A step title gets its step only once one is registered, and its dispatch table stays all
// defaults. Powering on 4000 afterwards brings back the default step.
TEST_F(PowerOn, StepTitlesGetTheirStepAndKeepDefaultHandlers) {
    powerOnTitle(4265);
    EXPECT_TRUE(sys->stepFunction == kDefaultStep);  // nothing registered yet
    ASSERT_TRUE(registerTitleStep(4265, kMarkerStep));
    powerOnTitle(4265);
    EXPECT_TRUE(sys->stepFunction == kMarkerStep);
    for (int op = 0; op < 256; ++op) ASSERT_TRUE(CPU::s_opcodeDispatch[op] == kDefaults[op]) << op;
    powerOnTitle(4000);
    EXPECT_TRUE(sys->stepFunction == kDefaultStep);
}

// Every register is first moved away from its reset value. Power-on reads the start address from
// ROM bytes $7FFC (low) and $7FFD (high) and sets S to $01FF, P to $34 and emulation mode on. It
// zeroes A, X, Y, D, DBR, the latch and the cycle count, and sets the indexed direct penalty to
// one internal cycle.
TEST_F(PowerOn, RegistersFromTheResetVector) {
    mapImage();
    sys->a = 0x1234;
    sys->x = sys->y = 0x5678;
    sys->d = 0x2100;
    sys->dbr = 0x7E;
    sys->flagE = 0;
    sys->cycles = 99999;
    sys->halted = 1;
    powerOnTitle(4000);
    const uint16_t vector = uint16_t(romByte(0x7FFC) | romByte(0x7FFD) << 8);
    EXPECT_EQ(sys->programCounter, vector);
    EXPECT_EQ(sys->s, 0x01FF);
    EXPECT_EQ(sys->getP(), 0x34);
    EXPECT_EQ(sys->flagE, 1);
    EXPECT_EQ(sys->a, 0);
    EXPECT_EQ(sys->x, 0);
    EXPECT_EQ(sys->y, 0);
    EXPECT_EQ(sys->d, 0);
    EXPECT_EQ(sys->dbr, 0);
    EXPECT_EQ(sys->directPenalty, 0);
    EXPECT_EQ(sys->directIndexedPenalty, CPU::internalCycle);
    EXPECT_EQ(sys->cycles, 0) << "reading the vector costs nothing";
    EXPECT_EQ(sys->openBus, 0);
    EXPECT_EQ(sys->halted, 0);
}

// After power-on the event chain runs Refresh, Hdma, EndOfLine and back to Refresh, starting with
// Hdma at the h-blank position. The H-timer slot keeps its position and link. Frame, line,
// interrupt and save-RAM tracking start over, with the lowest written save-RAM address at $FFFF
// and the highest at 0.
TEST_F(PowerOn, EventInterruptAndIoState) {
    sys->interruptFlags = 0xC0;
    sys->irqSources = 0xF0;
    sys->nmiDelay = sys->irqDelay = 3;
    sys->waitHalted = 1;
    sys->interruptHoldOff = 9;
    sys->frameNumber = 77;
    sys->currentLine = 100;
    sys->sramWritten = 1;
    sys->sramWriteCount = 5;
    sys->eventPosition[HTimer] = 1234;
    sys->eventNext[HTimer] = Refresh;
    sys->hookByte = 7;
    powerOnTitle(4000);
    const uint16_t vectors[5] = {0xFFFC, 0xFFEA, 0xFFEE, 0xFFFA, 0xFFFE};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sys->interruptVectors[i], vectors[i]) << i;
    EXPECT_EQ(sys->eventKind, Hdma);
    EXPECT_EQ(sys->eventTarget, System::s_hblankPosition);
    EXPECT_EQ(sys->eventPosition[Refresh], System::s_refreshPosition);
    EXPECT_EQ(sys->eventPosition[Hdma], System::s_hblankPosition);
    EXPECT_EQ(sys->eventPosition[EndOfLine], System::s_lineLength);
    EXPECT_EQ(sys->eventNext[Refresh], Hdma);
    EXPECT_EQ(sys->eventNext[Hdma], EndOfLine);
    EXPECT_EQ(sys->eventNext[EndOfLine], Refresh);
    EXPECT_EQ(sys->eventPosition[HTimer], 1234) << "the H-timer entry is not touched";
    EXPECT_EQ(sys->eventNext[HTimer], Refresh);
    EXPECT_EQ(sys->now, -1);
    EXPECT_EQ(sys->frameNumber, 0u);
    EXPECT_EQ(sys->currentLine, 0);
    EXPECT_EQ(sys->interruptFlags, 0);
    EXPECT_EQ(sys->irqSources, 0);
    EXPECT_EQ(sys->nmiDelay, 0);
    EXPECT_EQ(sys->irqDelay, 0);
    EXPECT_EQ(sys->waitHalted, 0);
    EXPECT_EQ(sys->interruptHoldOff, 0);
    EXPECT_EQ(sys->ioPort, 0xFF);
    EXPECT_EQ(sys->versionBytes[0], 1);
    EXPECT_EQ(sys->versionBytes[1], 3);
    EXPECT_EQ(sys->versionBytes[2], 2);
    const uint8_t banks[6] = {0, 0, 0, 1, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sys->bankRegisters[i], banks[i]) << i;
    EXPECT_EQ(sys->sramWritten, 0);
    EXPECT_EQ(sys->sramLowest, 0xFFFF);
    EXPECT_EQ(sys->sramHighest, 0);
    EXPECT_EQ(sys->sramWriteCount, 0);
    EXPECT_EQ(sys->hookByte, 0);
    EXPECT_EQ(sys->titleHooks.t4278_branchCount, 255u);
    EXPECT_EQ(sys->titleHooks.t4278_skipCount, 255u);
    EXPECT_EQ(sys->hookFlag, 1);
}

// The command coprocessor's port goes back to its command phase; the command byte, the parameter
// and result bytes and the arithmetic state stay.
TEST_F(PowerOn, CommandCoprocessorPortBackInItsCommandPhase) {
    // The command coprocessor is a global object, so it is reset here and again at the end to
    // leave other tests unaffected.
    CommandCoprocessor& unit = g_commandCoprocessor;
    unit = CommandCoprocessor{};
    unit.commandByte = 0x14;
    unit.paramsRemaining = 5;
    unit.paramPos = 7;
    unit.resultsRemaining = 3;
    unit.resultPos = 2;
    unit.params[6] = 0x66;
    unit.results[1] = 0x11;
    unit.memory[0x10] = 0x1234;
    powerOnTitle(4000);
    EXPECT_EQ(unit.awaitingCommand, 1);
    EXPECT_EQ(unit.paramsRemaining, 0);
    EXPECT_EQ(unit.paramPos, 0);
    EXPECT_EQ(unit.resultsRemaining, 0);
    EXPECT_EQ(unit.resultPos, 0);
    EXPECT_EQ(unit.commandByte, 0x14);
    EXPECT_EQ(unit.params[6], 0x66);
    EXPECT_EQ(unit.results[1], 0x11);
    EXPECT_EQ(unit.memory[0x10], 0x1234);
    unit = CommandCoprocessor{};
}

// For each title, every channel keeps its control, pattern and direction bytes. The address, bank,
// count and table fields become all ones, repeat becomes $80 and the line counter 0. Only
// refreshSourceOnWrite depends on the title: it is 0 for the settings rows 4249 to 4251 and 1 for
// 4000 and 4252.
TEST_F(PowerOn, DmaRecordsKeepTheControlBytes) {
    struct Case {
        uint16_t title;
        uint32_t pointerReset;
    };
    for (const Case& c : {Case{4000, 1}, Case{4249, 0}, Case{4250, 0}, Case{4251, 0}, Case{4252, 1}}) {
        for (int n = 0; n < 8; ++n) {
            System::DmaChannel& ch = sys->dmaChannels[n];
            ch.control = uint8_t(0x40 + n);
            ch.pattern = uint8_t(n & 7);
            ch.toA = 0x80;
            ch.lineCounter = 5;
            ch.repeat = 0;
        }
        powerOnTitle(c.title);
        for (int n = 0; n < 8; ++n) {
            const System::DmaChannel& ch = sys->dmaChannels[n];
            EXPECT_EQ(ch.control, 0x40 + n) << "title " << c.title << " channel " << n;
            EXPECT_EQ(ch.pattern, n & 7);
            EXPECT_EQ(ch.toA, 0x80);
            EXPECT_EQ(ch.aAddress, 0xFFFF);
            EXPECT_EQ(ch.aBank, 0xFF);
            EXPECT_EQ(ch.byteCount, 0xFFFF);
            EXPECT_EQ(ch.indirectAddress, 0xFFFF);
            EXPECT_EQ(ch.indirectBank, 0xFF);
            EXPECT_EQ(ch.tableAddress, 0xFFFF);
            EXPECT_EQ(ch.bAddress, 0xFF);
            EXPECT_EQ(ch.step, 0);
            EXPECT_EQ(ch.repeat, 0x80);
            EXPECT_EQ(ch.lineCounter, 0);
            EXPECT_EQ(ch.source, nullptr);
            EXPECT_EQ(ch.refreshSourceOnWrite, c.pointerReset) << "title " << c.title;
        }
    }
}

// The fake log must hold exactly one call, the picture unit's power-on with 224. The accelerator's
// S and emulation flag still return to their reset values without a logged call.
TEST_F(PowerOn, NeighbourUnitsInOrder) {
    // The accelerator is reset whether fitted or not, and stays held as it was.
    sys->kx1.s = 0x1234;
    sys->kx1.flagE = 0;
    sys->kx1.held = 1;
    powerOnTitle(4000);
    const std::vector<std::string> expected = {"KPPU::powerOn(224)"};
    EXPECT_EQ(fakes::FakeLog::calls, expected);
    EXPECT_EQ(sys->kx1.s, 0x01FF);
    EXPECT_EQ(sys->kx1.flagE, 1);
    EXPECT_EQ(sys->kx1.held, 1);
}

// Powers on first so the system is live. It then checks that reset leaves DMA control bytes alone,
// asks the shell for five blank frames, unmutes audio and reloads the start address.
TEST_F(PowerOn, ResetCommandKeepsControlBytesAndBlanksFiveFrames) {
    mapImage();
    powerOnTitle(4000);
    sys->dmaChannels[3].control = 0x41;
    sys->dmaChannels[7].control = 0x02;
    emu.blankFrames = 0;
    AudioOutput::s_output.muted = 1;
    System::reset();
    EXPECT_EQ(sys->dmaChannels[3].control, 0x41);
    EXPECT_EQ(sys->dmaChannels[7].control, 0x02);
    EXPECT_EQ(emu.blankFrames, 5u);
    EXPECT_EQ(AudioOutput::s_output.muted, 0);
    EXPECT_EQ(sys->programCounter, uint16_t(romByte(0x7FFC) | romByte(0x7FFD) << 8));
}

// ---- graphics coprocessor

class PowerOnGraphics : public PowerOn {
protected:
    // Fits the graphics coprocessor and loads a 2 MiB image whose bytes come from romByte.
    // original is an untouched copy for later comparison.
    void SetUp() override {
        PowerOn::SetUp();
        System::s_load.graphicsCoprocessorFitted = 1;
        // A 2 MiB image; every byte names its offset.
        image.resize(2u << 20);
        for (uint32_t i = 0; i < image.size(); ++i) image[i] = romByte(i);
        original = image;
        sys->romImage = image.data();
        sys->romSize = uint32_t(image.size());
    }
    std::vector<uint8_t> original;
};

// The budget is 289 by default, 216 for 4668 and 4677, and 534 for 4669 and 4675. 4670 and 4676
// enable the start boost, and 4667 and 4674 enable the cache boost. The run state set before each
// power-on must come back cleared, with the pipeline at 1 and the coprocessor's system pointer at
// this system.
TEST_F(PowerOnGraphics, BudgetAndFlagsPerTitle) {
    struct Case {
        uint16_t title;
        int32_t budget;
        uint8_t startBoost, cacheBoost;
    };
    const Case cases[] = {{4000, 289, 0, 0}, {4667, 289, 0, 1}, {4668, 216, 0, 0}, {4669, 534, 0, 0},
                          {4670, 289, 1, 0}, {4674, 289, 0, 1}, {4675, 534, 0, 0}, {4676, 289, 1, 0},
                          {4677, 216, 0, 0}};
    for (const Case& c : cases) {
        g_rzp.cacheBoostCountdown = 9;
        g_rzp.startBoostActive = 1;
        g_rzp.ranThisSlice = 1;
        g_rzp.regs[0x05] = 0x55;
        g_rzp.pipeline = 0x3D;
        powerOnTitle(c.title);
        EXPECT_EQ(g_rzp.budget, c.budget) << "title " << c.title;
        EXPECT_EQ(g_rzp.startBoostEnabled, c.startBoost) << "title " << c.title;
        EXPECT_EQ(g_rzp.cacheBoostEnabled, c.cacheBoost) << "title " << c.title;
        EXPECT_EQ(g_rzp.cacheBoostCountdown, 0);
        EXPECT_EQ(g_rzp.startBoostActive, 0);
        EXPECT_EQ(g_rzp.ranThisSlice, 0);
        EXPECT_EQ(g_rzp.regs[0x05], 0) << "the attach ends with a reset";
        EXPECT_EQ(g_rzp.pipeline, 1u);
        EXPECT_EQ(RZP::s_system, sys.get());
    }
}

// Title 4669's budget of 534 is scaled by the factor: 2.5 gives 1335, 16 gives 8544 and 0.5 gives
// 267. Zero, -1, 16.5, infinity, NaN and 1e30 are refused and leave 534, so among the values tried
// only factors above 0 and up to 16 are accepted.
TEST_F(PowerOnGraphics, ClockFactorScalesAndBadFactorsAreRefused) {
    struct Case {
        float factor;
        int32_t budget;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {{1.0f, 534}, {2.5f, 1335}, {16.0f, 8544}, {0.5f, 267}, {0.0f, 534}, {-1.0f, 534},
                          {16.5f, 534}, {inf, 534}, {std::nanf(""), 534}, {1e30f, 534}};
    for (const Case& c : cases) {
        System::s_load.graphicsClockFactor = c.factor;
        powerOnTitle(4669);
        EXPECT_EQ(g_rzp.budget, c.budget) << "factor " << c.factor;
    }
}

TEST_F(PowerOnGraphics, RomMirrorIsBuiltApartFromTheImage) {
    powerOnTitle(4667);
    ASSERT_NE(g_rzp.romView, nullptr);
    EXPECT_NE(g_rzp.romView, image.data());
    EXPECT_EQ(g_rzp.ram, sys->cartridgeRam);
    EXPECT_TRUE(image == original) << "the loaded image must stay untouched";
    const uint8_t* view = g_rzp.romView;
    // The view holds the image unchanged from offset 0. From 2 MiB on, it holds each 32 KiB block
    // twice, in both halves of a 64 KiB slot: block 31, offset 1 is read at $F8001, at $200000 +
    // $1F0001 and at $200000 + $1F8001.
    for (uint32_t block : {0u, 1u, 31u, 63u}) {
        for (uint32_t offset : {0u, 1u, 0x7FFFu}) {
            const uint8_t expected = romByte(block * 0x8000 + offset);
            EXPECT_EQ(view[block * 0x8000 + offset], expected);
            EXPECT_EQ(view[(2u << 20) + block * 0x10000 + offset], expected) << "block " << block;
            EXPECT_EQ(view[(2u << 20) + block * 0x10000 + 0x8000 + offset], expected) << "block " << block;
        }
    }
    // The view is built once in a load; later power-ons keep it, and the next load builds its own.
    const uint8_t* first = g_rzp.romView;
    // Flipping an image byte after the view exists shows that the view is a copy: the second
    // power-on keeps the same view with the old byte.
    image[5] = uint8_t(~image[5]);
    powerOnTitle(4667);
    EXPECT_EQ(g_rzp.romView, first);
    EXPECT_EQ(g_rzp.romView[5], original[5]);
    // After detach, the next power-on builds a new view that sees the changed byte.
    g_rzp.detach();
    EXPECT_EQ(g_rzp.romView, nullptr);
    EXPECT_EQ(g_rzp.ram, nullptr);
    EXPECT_EQ(RZP::s_system, nullptr);
    EXPECT_EQ(g_rzp.programBank, nullptr) << "no bank points into a freed view";
    powerOnTitle(4667);
    ASSERT_NE(g_rzp.romView, nullptr);
    EXPECT_EQ(g_rzp.romView[5], image[5]);
}

// Without a ROM image nothing is attached and the budget stays 0. With the image back but the
// coprocessor not fitted, no view is built either.
TEST_F(PowerOnGraphics, NothingWithoutRomOrCoprocessor) {
    sys->romImage = nullptr;
    powerOnTitle(4669);
    EXPECT_EQ(g_rzp.romView, nullptr);
    EXPECT_EQ(g_rzp.budget, 0);
    sys->romImage = image.data();
    System::s_load.graphicsCoprocessorFitted = 0;
    powerOnTitle(4669);
    EXPECT_EQ(g_rzp.romView, nullptr);
}

}  // namespace
}  // namespace KMRD::test
