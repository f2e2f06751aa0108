// The scanline event machine driven event by event: order within a line and a frame, vblank,
// frame start and wrap, timer IRQ positions and lines, the sound timer, re-plans and the interrupt
// tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/tests/EventsTestSystem.h"
#include "emulator/ppu/FixedColourSmoothing.h"

namespace KMRD::test {
namespace {

using fakes::FakeLog;

// Names event kinds 0-4 for failure messages; any other value gives "?".
const char* kindName(int kind) {
    static const char* names[] = {"Refresh", "Hdma", "EndOfLine", "HTimer", "SoundTimer"};
    return kind >= 0 && kind < 5 ? names[kind] : "?";
}

// Formats up to count events from index from as " Kind@position/Lline", stopping at the end of the
// vector.
std::string describe(const std::vector<EventsTestSystem::Fired>& events, size_t from, size_t count) {
    std::string text;
    for (size_t i = from; i < events.size() && i < from + count; ++i)
        text += std::string(" ") + kindName(events[i].kind) + "@" + std::to_string(events[i].position) + "/L" +
                std::to_string(events[i].line);
    return text;
}

TEST_F(Events, OneFrameOfADefaultTitle) {
    // HDMA channel 0 runs a table that ends after its first entry of 3 lines.
    sys->workRam[0x0400] = 0x03;
    sys->workRam[0x0401] = 0x11;
    sys->workRam[0x0402] = 0x00;
    sys->dmaChannels[0].aAddress = 0x0400;
    sys->dmaChannels[0].aBank = 0x7E;
    sys->hdmaEnable = 0x01;
    sys->audio.dsp.sampleClock = 0;
    const uint16_t ringStart = sys->audio.dsp.ringWrite;

    // From power-on (Hdma of line 0 pending) through 262 line ends, line by line.
    std::vector<Fired> events;
    std::vector<size_t> beginFrameAt, flushAt, oamAt, frameDoneAt, autoReadAt;
    std::vector<int> targetLines;
    for (int line = 0; line < 262; ++line) {
        const size_t calls = FakeLog::calls.size();
        const int autoReads = pad.autoReadStarts;
        for (;;) {
            // Events fire until a line end, so currentLine read afterwards is the line that has
            // just begun.
            const Fired fired = fireNext();
            events.push_back(fired);
            if (fired.kind == EndOfLine) break;
        }
        for (size_t i = calls; i < FakeLog::calls.size(); ++i) {
            if (FakeLog::calls[i] == "KPPU::beginFrame()") beginFrameAt.push_back(sys->currentLine);
            if (FakeLog::calls[i] == "KPPU::flushLines()") flushAt.push_back(sys->currentLine);
            if (FakeLog::calls[i] == "KPPU::reloadOamAddress()") oamAt.push_back(sys->currentLine);
        }
        if (pad.autoReadStarts != autoReads) autoReadAt.push_back(sys->currentLine);
        if (sys->frameDone) {
            frameDoneAt.push_back(sys->currentLine);
            // Cleared so that each frame end is recorded once.
            sys->frameDone = 0;
        }
        targetLines.push_back(sys->ppu.nTargetLine);
    }

    ASSERT_EQ(events[0].kind, Hdma);
    ASSERT_EQ(events[1].kind, EndOfLine);
    // Every line: Refresh, Hdma, EndOfLine at their positions; the line end at L.
    int ends = 1;
    for (size_t i = 2; i < events.size(); i += 3) {
        ASSERT_EQ(events[i].kind, Refresh) << describe(events, i, 3);
        ASSERT_EQ(events[i + 1].kind, Hdma) << describe(events, i, 3);
        ASSERT_EQ(events[i + 2].kind, EndOfLine) << describe(events, i, 3);
        EXPECT_EQ(events[i].position, System::s_refreshPosition);
        EXPECT_EQ(events[i + 1].position, System::s_hblankPosition);
        EXPECT_EQ(events[i + 2].position, System::s_lineLength);
        ++ends;
    }
    EXPECT_EQ(ends, 262);
    EXPECT_EQ(events.size(), 2u + 261 * 3);
    EXPECT_EQ(sys->currentLine, 0);
    EXPECT_EQ(sys->fieldParity, 1);
    EXPECT_EQ(beginFrameAt, std::vector<size_t>{1});
    EXPECT_EQ(sys->frameNumber, 1u);
    EXPECT_EQ(flushAt, std::vector<size_t>{225});
    EXPECT_EQ(oamAt, std::vector<size_t>{225});
    EXPECT_EQ(frameDoneAt, std::vector<size_t>{225});
    EXPECT_EQ(autoReadAt, std::vector<size_t>{227});
    EXPECT_EQ(targetLines[0], 1);
    EXPECT_EQ(targetLines[223], 224);
    EXPECT_EQ(targetLines[224], 224) << "the picture unit's line stops at V";

    // 262 DSP runs of 133,382 / 65,536 samples: 533 whole stereo frames, the fraction kept.
    EXPECT_EQ(sys->audio.dsp.sampleClock, (262u * 133382u) & 0xFFFF);
    EXPECT_EQ(uint16_t(sys->audio.dsp.ringWrite - ringStart), 2 * (262u * 133382u >> 16));

    // The wrap restarted HDMA: the table was fetched again from its start.
    const auto count = [&](const std::string& call) { return std::count(FakeLog::calls.begin(), FakeLog::calls.end(), call); };
    // The table is fetched once, at the wrap: the line-count byte 3 is read and the table address
    // moves on to 0x0401.
    EXPECT_EQ(count("System::fetchHDMAEntry(0)"), 1);
    EXPECT_EQ(sys->hdmaActiveMask, 0x01);
    EXPECT_EQ(sys->dmaChannels[0].tableAddress, 0x0401);
    EXPECT_EQ(sys->dmaChannels[0].lineCounter, 3);
}

TEST_F(Events, HdmaRunsOnVisibleLinesUntilItsTableEnds) {
    sys->workRam[0x0400] = 0x02;
    sys->workRam[0x0401] = 0x11;
    sys->workRam[0x0402] = 0x00;
    sys->dmaChannels[0].aAddress = 0x0400;
    sys->dmaChannels[0].aBank = 0x7E;
    sys->hdmaEnable = 0x01;
    runLines(262);  // to the wrap that starts HDMA
    FakeLog::calls.clear();
    const std::vector<Fired> line0 = runLines(1);
    ASSERT_EQ(line0.size(), 3u);
    const int32_t hdmaStart = line0[1].position;
    EXPECT_EQ(hdmaStart, System::s_hblankPosition);
    runLines(3);
    EXPECT_EQ(sys->hdmaActiveMask, 0);
    EXPECT_EQ(sys->hdmaDoneMask, 0x01);
    EXPECT_EQ(std::count(FakeLog::calls.begin(), FakeLog::calls.end(), "System::doHDMA_(0)"), 2);
}

TEST_F(Events, ALineEndsAtLWhateverTheStallsCost) {
    // A count byte of 0x7F with pattern 4 keeps HDMA transferring on every line of the test.
    sys->workRam[0x0400] = 0x7F;
    sys->dmaChannels[0].aAddress = 0x0400;
    sys->dmaChannels[0].aBank = 0x7E;
    sys->dmaChannels[0].pattern = 4;
    sys->hdmaEnable = 0x01;
    runLines(262);
    // Instructions of 2048 units each: the refresh stall, HDMA set-up and transfer add time, but
    // the line still ends at its fixed position.
    int32_t endTarget = -1;
    int32_t beforeHdma = 0;
    // Time advances in 2048-unit steps. beforeHdma records when the Hdma event was next due, and
    // after the line end the counter must be rebased into [0, 2048).
    while (sys->currentLine == 0) {
        if (sys->eventKind == EndOfLine) endTarget = sys->eventTarget;
        if (sys->eventKind == Hdma) beforeHdma = sys->cycles;
        sys->cycles += 2048;
        sys->checkEvents();
    }
    EXPECT_GT(beforeHdma, 0);
    EXPECT_EQ(endTarget, System::s_lineLength);
    EXPECT_GE(sys->cycles, 0);
    EXPECT_LT(sys->cycles, 2048);
}

TEST_F(Events, TitleWithEarlyVblankEndsItsFrameAtV) {
    System::s_load.titleNumber = 4127;
    runToLine(224);
    EXPECT_EQ(sys->frameDone, 1);
    EXPECT_EQ(sys->vblankFlag, 1);
}

TEST_F(Events, VblankRaisesTheNmiAndLineOneDropsItUnentered) {
    sys->nmiEnable = 1;
    runToLine(225);
    EXPECT_EQ(sys->interruptFlags, 0x80);
    EXPECT_EQ(sys->nmiDelay, 4);
    EXPECT_EQ(sys->irqSources, 0x80);
    EXPECT_EQ(sys->hdmaActiveMask, 0);
    runToLine(1);
    EXPECT_EQ(sys->interruptFlags, 0) << "not entered before line 1: dropped";
    EXPECT_EQ(sys->vblankFlag, 0);
    EXPECT_EQ(sys->irqSources, 0) << "the wrap clears the raised-this-frame bit";
}

TEST_F(Events, IrqPositionTable) {
    struct Row {
        uint16_t hTimer, vTimer;
        int32_t position, line;
    };
    // p = H x 349,440 / 341 (truncated), position = p - 22,528, wrapped into the line before.
    const Row rows[] = {
        {0, 0, 326912, 261}, {0, 100, 326912, 99}, {21, 5, 348431, 4},
        {22, 5, 16, 5},      {100, 5, 79947, 5},   {340, 261, 325887, 261},
    };
    for (const Row& r : rows) {
        sys->hTimer = r.hTimer;
        sys->vTimer = r.vTimer;
        sys->updateIrqPosition();
        EXPECT_EQ(sys->hIrqPosition, r.position) << "H " << r.hTimer << " V " << r.vTimer;
        EXPECT_EQ(sys->irqLine, r.line) << "H " << r.hTimer << " V " << r.vTimer;
    }
    // Through the registers: H timer 0, V timer 0.
    sys->write8(0, 0x4207, 0);
    sys->write8(0, 0x4208, 0);
    sys->write8(0, 0x4209, 0);
    sys->write8(0, 0x420A, 0);
    EXPECT_EQ(sys->hIrqPosition, 349440 - 22528);
    EXPECT_EQ(sys->irqLine, 261);
}

TEST_F(Events, HTimerAtTheHblankPositionFiresOneUnitEarlier) {
    // H timer 256 gives 262,336 - 22,528; let HDMA start exactly there.
    System::s_hblankPosition = 256 * 349440 / 341 - 22528;
    powerOnEvents(*sys);
    sys->write8(0, 0x4207, 0x00);
    sys->write8(0, 0x4208, 0x01);
    // The IRQ is moved one unit earlier, so HTimer comes before Hdma in the line rather than tying
    // with it.
    EXPECT_EQ(sys->hIrqPosition, System::s_hblankPosition - 1);
    sys->write8(0, 0x4200, 0x10);
    runLines(1);
    const std::vector<Fired> line = runLines(1);
    ASSERT_EQ(line.size(), 4u) << describe(line, 0, 4);
    EXPECT_EQ(line[1].kind, HTimer) << describe(line, 0, 4);
    EXPECT_EQ(line[1].position, System::s_hblankPosition - 1);
    EXPECT_EQ(line[2].kind, Hdma);
}

// Counts the H-timer and V-timer IRQs of `frames` frames, acknowledging each.
struct IrqCount {
    int h = 0, v = 0;
    std::vector<int> lines;
    std::vector<int32_t> positions;
};

class EventsIrq : public Events {
protected:
    // Fires events until frames × 262 line ends. After any event that leaves bit 5 (H) or bit 6
    // (V) in irqSources, it records the line and the cycles, then reads $4211 to acknowledge, so
    // the next IRQ is counted separately.
    IrqCount countIrqs(int frames) {
        IrqCount count;
        for (int line = 0; line < frames * 262;) {
            const Fired fired = fireNext();
            if (fired.kind == EndOfLine) ++line;
            if (sys->irqSources & 0x60) {
                count.h += (sys->irqSources >> 5) & 1;
                count.v += (sys->irqSources >> 6) & 1;
                count.lines.push_back(sys->currentLine);
                count.positions.push_back(sys->cycles);
                sys->read8(0, 0x4211);
            }
        }
        return count;
    }
};

// Two frames give 524 IRQs, each at 50 × 349,440 / 341 − 22,528 = 51,237 − 22,528 = 28,709.
TEST_F(EventsIrq, HTimerAloneFiresOnEveryLine) {
    sys->write8(0, 0x4207, 50);
    sys->write8(0, 0x4200, 0x10);
    const IrqCount count = countIrqs(2);
    EXPECT_EQ(count.h, 2 * 262);
    EXPECT_EQ(count.v, 0);
    for (int32_t position : count.positions) ASSERT_EQ(position, 50 * 349440 / 341 - 22528);
}

TEST_F(EventsIrq, HAndVTimersFireOnlyOnTheIrqLine) {
    sys->write8(0, 0x4207, 50);
    sys->write8(0, 0x4209, 100);
    sys->write8(0, 0x4200, 0x30);
    const IrqCount count = countIrqs(3);
    EXPECT_EQ(count.h, 3);
    EXPECT_EQ(count.lines, (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(count.v, 0);
}

TEST_F(EventsIrq, VTimerAloneFiresAtTheLineStartWithTheCounterReset) {
    sys->write8(0, 0x4209, 30);
    sys->write8(0, 0x4200, 0x20);
    runToLine(29);
    // Leave an overshoot at the line end: it is dropped.
    while (sys->eventKind != EndOfLine) fireNext();
    sys->cycles = System::s_lineLength + 777;
    sys->checkEvents();
    EXPECT_EQ(sys->currentLine, 30);
    EXPECT_EQ(sys->cycles, 0);
    EXPECT_EQ(sys->interruptFlags, 0x40);
    EXPECT_EQ(sys->irqSources, 0x40);
    EXPECT_EQ(sys->irqDelay, 1);
    sys->read8(0, 0x4211);
    const IrqCount count = countIrqs(2);
    EXPECT_EQ(count.v, 2);
    EXPECT_EQ(count.lines, (std::vector<int>{30, 30}));
}

TEST_F(EventsIrq, VTimerBeyondTheFrameNeverFires) {
    for (uint8_t enables : {0x20, 0x30}) {
        sys->write8(0, 0x4207, 0);
        sys->write8(0, 0x4209, 0x06);  // 262
        sys->write8(0, 0x420A, 0x01);
        sys->write8(0, 0x4200, enables);
        IrqCount count = countIrqs(2);
        EXPECT_EQ(count.h + count.v, 0) << "enables " << int(enables) << " V 262";
        sys->write8(0, 0x4209, 0xFF);  // 511
        count = countIrqs(2);
        EXPECT_EQ(count.h + count.v, 0) << "enables " << int(enables) << " V 511";
    }
}

// 400 × 349,440 / 341 − 22,528 = 409,900 − 22,528, which lies past the line length.
TEST_F(EventsIrq, HTimerPastTheLastDotNeverFiresAndLinesKeepTheirLength) {
    // H timer 400 lies past the line end: no IRQ, and no line grows to reach it.
    sys->write8(0, 0x4207, 400 & 0xFF);
    sys->write8(0, 0x4208, 1);
    ASSERT_GE(sys->hIrqPosition, System::s_lineLength);
    for (uint8_t enables : {0x10, 0x30}) {
        sys->write8(0, 0x4200, enables);
        for (const Fired& fired : runLines(2 * 262)) {
            ASSERT_NE(fired.kind, HTimer) << "enables " << int(enables);
            if (fired.kind == EndOfLine) {
                ASSERT_EQ(fired.position, System::s_lineLength);
            }
        }
        EXPECT_EQ(sys->irqSources & 0x60, 0);
    }
}

TEST_F(EventsIrq, EnablingTheHTimerMidLine) {
    // H only, enabled before its position in the line: it fires in this line.
    sys->write8(0, 0x4207, 50);
    runLines(10);
    sys->now = 1000;
    sys->write8(0, 0x4200, 0x10);
    EXPECT_EQ(sys->eventKind, HTimer);
    Fired fired = fireNext();
    EXPECT_EQ(fired.kind, HTimer);
    EXPECT_EQ(fired.line, 10);
    sys->read8(0, 0x4211);

    // H only, position already passed: it fires at the next check.
    sys->write8(0, 0x4200, 0x00);
    runLines(1);
    // now and cycles are set 10 units past the position, so the HTimer event is already due at the
    // next check.
    sys->now = sys->hIrqPosition + 10;
    sys->cycles = sys->now;
    sys->write8(0, 0x4200, 0x10);
    EXPECT_EQ(sys->eventKind, HTimer);
    sys->checkEvents();
    EXPECT_EQ(sys->irqSources & 0x20, 0x20);
    sys->read8(0, 0x4211);

    // H and V on the IRQ line with the position passed: not in this line.
    sys->write8(0, 0x4200, 0x00);
    runToLine(40);
    sys->write8(0, 0x4209, 40);
    // With both enables, a position already passed in the IRQ line is not fired late; it waits for
    // the next frame.
    sys->now = sys->hIrqPosition + 10;
    sys->cycles = sys->now;
    sys->write8(0, 0x4200, 0x30);
    EXPECT_NE(sys->eventKind, HTimer);
    while (sys->eventKind != EndOfLine) fireNext();
    fireNext();
    EXPECT_EQ(sys->irqSources & 0x20, 0);
    const IrqCount count = countIrqs(1);
    EXPECT_EQ(count.lines, std::vector<int>{40}) << "next frame's line 40 only";
}

// Clearing both timer enables strips bits 5 and 6 and keeps the NMI bit 7.
TEST_F(EventsIrq, DisablingBothTimersClearsTheirSources) {
    sys->irqSources = 0xE0;
    sys->write8(0, 0x4200, 0x00);
    EXPECT_EQ(sys->irqSources, 0x80);
}

// The timer IRQ releases the wait in the same event: the program counter moves past the wait and
// irqDelay is 0.
TEST_F(EventsIrq, TimerIrqReleasesAWaitAtOnce) {
    sys->write8(0, 0x4207, 50);
    sys->write8(0, 0x4200, 0x10);
    sys->waitHalted = 1;
    sys->programCounter = 0x7E1000;
    while (!(sys->irqSources & 0x20)) fireNext();
    EXPECT_EQ(sys->waitHalted, 0);
    EXPECT_EQ(sys->programCounter, 0x7E1001u);
    EXPECT_EQ(sys->irqDelay, 0);
}

TEST_F(Events, SoundTimerIsSplicedInFrontOfTheNextEvent) {
    runLines(1);
    // Timer 0 steps every 2 timer-clock ticks (171,818 units); the next step is due at 50,000.
    SoundCPU& sound = sys->audio.cpu;
    SoundCPU::s_timerRate = 21992727;
    sound.timers[0].period = 2;
    sound.timers[0].base = 0;
    sound.timerClock = 2;
    sound.nextTimer = 0;
    sound.timerLines = 0;
    sound.timerOffset = 50000;
    sys->replanEvents();
    const std::vector<Fired> line = runLines(1);
    // The first step is at 50,000 and the second 171,818 units later, both before Hdma; the third
    // falls in the next line, so the sound unit's counter reads 2.
    ASSERT_EQ(line.size(), 5u) << describe(line, 0, 6);
    EXPECT_EQ(line[0].kind, SoundTimer) << describe(line, 0, 6);
    EXPECT_EQ(line[0].position, 50000);
    EXPECT_EQ(line[1].kind, Refresh) << describe(line, 0, 6);
    EXPECT_EQ(line[2].kind, SoundTimer) << describe(line, 0, 6);
    EXPECT_EQ(line[2].position, 50000 + 171818);
    EXPECT_EQ(line[3].kind, Hdma) << describe(line, 0, 6);
    EXPECT_EQ(sound.ram[0xFD], 2) << "the sound unit's timer stepped twice";
    EXPECT_EQ(sound.timerLines, 0) << "the third step lies in the next line";
}

// With timerOffset equal to s_refreshPosition, the timer waits out its two lines, one per line
// end, and on the third line fires before Refresh at the same position. Period 0 then stops it.
TEST_F(Events, SoundTimerWinsATieAndWaitsOutItsLines) {
    SoundCPU& sound = sys->audio.cpu;
    sound.timers[0].period = 0;
    sound.nextTimer = 0;
    sound.timerLines = 2;
    sound.timerOffset = uint32_t(System::s_refreshPosition);
    runLines(1);
    EXPECT_EQ(sound.timerLines, 1);
    runLines(1);
    EXPECT_EQ(sound.timerLines, 0);
    const std::vector<Fired> line = runLines(1);
    EXPECT_EQ(line[0].kind, SoundTimer) << describe(line, 0, 5);
    EXPECT_EQ(line[1].kind, Refresh) << describe(line, 0, 5);
    EXPECT_EQ(sound.nextTimer, SoundCPU::kNoTimer) << "a stopped timer switches the events off";
}

// The line end subtracts one line, 349,440 units, from the sound and kx1 counters, and raises
// timerLines from −3 to 0. The running graphics coprocessor gets one slice of its budget of 5.
TEST_F(Events, LineEndRebasesTheOtherCounters) {
    System::s_load.acceleratorFitted = 1;
    System::s_load.graphicsCoprocessorFitted = 1;
    sys->audio.cpu.cycles = 400000;
    sys->kx1.cycles = 350000;
    sys->audio.cpu.timerLines = -3;
    // A running graphics coprocessor with a slice of five no-operations in its RAM.
    std::vector<uint8_t> coprocessorRam(RZP::kRamBytes, 0x01);
    g_rzp = RZP{};
    g_rzp.ram = coprocessorRam.data();
    g_rzp.reset();
    g_rzp.budget = 5;
    g_rzp.writeRegister(0x3034, 0x70);
    g_rzp.writeRegister(0x303A, 0x18);
    g_rzp.regs[0x30] = 0x20;
    runLines(1);
    EXPECT_EQ(sys->audio.cpu.cycles, 400000 - 349440);
    EXPECT_EQ(sys->kx1.cycles, 350000 - 349440);
    EXPECT_EQ(sys->audio.cpu.timerLines, 0);
    EXPECT_EQ(g_rzp.regs[0x1E], 5) << "one slice at the line end";
    // g_rzp is global, so it is reset again so that later tests start clean.
    g_rzp = RZP{};
}

// Below the target, checkEvents only stores now. At the target it fires Hdma, and EndOfLine
// becomes the next event.
TEST_F(Events, CheckEventsOnlyStoresNowWhenNothingIsDue) {
    sys->cycles = 1000;
    sys->checkEvents();
    EXPECT_EQ(sys->now, 1000);
    EXPECT_EQ(sys->eventKind, Hdma);
    sys->cycles = sys->eventTarget;
    sys->checkEvents();
    EXPECT_EQ(sys->eventKind, EndOfLine);
    EXPECT_EQ(sys->now, sys->cycles);
}

TEST_F(Events, LineHistoryMarksAreClearedAsLinesBegin) {
    System::s_load.lineHistoryOption = 1;
    std::fill(std::begin(KPPU::s_fixedColourHistory), std::end(KPPU::s_fixedColourHistory), uint8_t(0xAA));
    // Slot is the frame counter mod 6, which moves on once at the wrap.
    const uint32_t slot = g_lineHistoryFrame % 6;
    runLines(262);
    EXPECT_EQ(g_lineHistoryFrame % 6, (slot + 1) % 6) << "counted at the wrap";
    int cleared = 0;
    for (int i = 0; i < 14400; ++i) cleared += KPPU::s_fixedColourHistory[i] == 0;
    EXPECT_EQ(cleared, 224) << "byte 3 of one record per displayed line";
    EXPECT_EQ(KPPU::s_fixedColourHistory[(5 * 6 + slot) * 10 + 3], 0);
}

// ---- the interrupt tick

class EventsTick : public Events {
protected:
    // The vectors point at work-RAM words that hold the handler addresses $9000 and $A000, so
    // entry shows as the program counter landing there.
    void SetUp() override {
        Events::SetUp();
        sys->interruptVectors[kVectorNativeNmi] = 0x0100;
        sys->interruptVectors[kVectorNativeIrq] = 0x0102;
        sys->workRam[0x100] = 0x00;
        sys->workRam[0x101] = 0x90;  // NMI at $00:9000
        sys->workRam[0x102] = 0x00;
        sys->workRam[0x103] = 0xA0;  // IRQ at $00:A000
        sys->s = 0x1FFF;
        sys->programCounter = 0x7E1234;
    }
    bool inNmi() const { return sys->programCounter == 0x9000; }
    bool inIrq() const { return sys->programCounter == 0xA000; }
};

// With nmiDelay 4, three ticks leave the NMI pending; the fourth enters it and clears the flag.
TEST_F(EventsTick, NmiEnteredAtTheFourthTick) {
    sys->interruptFlags = 0x80;
    sys->nmiDelay = 4;
    for (int tick = 1; tick <= 3; ++tick) {
        sys->tickInterrupts();
        EXPECT_FALSE(inNmi()) << "tick " << tick;
    }
    sys->tickInterrupts();
    EXPECT_TRUE(inNmi());
    EXPECT_EQ(sys->interruptFlags, 0);
}

// While the hold counter is nonzero, nmiDelay stays at 1 and nothing is entered; the first tick
// after the counter is cleared enters the NMI.
TEST_F(EventsTick, NmiHoldWaitsForTheHoldCounter) {
    System::s_load.nmiHoldOption = 1;
    sys->interruptHoldOff = 2;
    sys->interruptFlags = 0x80;
    sys->nmiDelay = 1;
    for (int tick = 0; tick < 5; ++tick) sys->tickInterrupts();
    EXPECT_FALSE(inNmi());
    EXPECT_EQ(sys->nmiDelay, 1);
    sys->interruptHoldOff = 0;
    sys->tickInterrupts();
    EXPECT_TRUE(inNmi());
}

TEST_F(EventsTick, IrqHeldByIIsEnteredOneTickAfterCli) {
    sys->flagI = 1;
    sys->interruptFlags = 0x40;
    sys->irqSources = 0x20;
    sys->irqDelay = 1;
    for (int tick = 0; tick < 5; ++tick) sys->tickInterrupts();
    EXPECT_EQ(sys->irqDelay, 1);
    EXPECT_FALSE(inIrq());
    sys->flagI = 0;  // CLI
    sys->tickInterrupts();
    EXPECT_FALSE(inIrq()) << "the countdown reaches 0";
    sys->tickInterrupts();
    EXPECT_TRUE(inIrq());
    EXPECT_EQ(sys->interruptFlags, 0x40) << "pending until $4211 is read";
}

// A pending IRQ with no sources is dropped, which still releases the wait and moves the program
// counter past it, from 0x7E1234 to 0x7E1235.
TEST_F(EventsTick, IrqWithoutSourcesIsDroppedAndReleasesAWait) {
    sys->interruptFlags = 0x40;
    sys->irqDelay = 0;
    sys->waitHalted = 1;
    sys->tickInterrupts();
    EXPECT_EQ(sys->interruptFlags, 0);
    EXPECT_EQ(sys->waitHalted, 0);
    EXPECT_EQ(sys->programCounter, 0x7E1235u);
}

// A running hold counter postpones the IRQ. Once it clears with the accelerator fitted, the IRQ is
// entered and the accelerator's source bit 4 is cleared.
TEST_F(EventsTick, IrqHoldOptionPostponesAndClearsTheAcceleratorRequest) {
    System::s_load.irqHoldOption = 1;
    sys->interruptHoldOff = 1;
    sys->interruptFlags = 0x40;
    sys->irqSources = 0x10;
    sys->tickInterrupts();
    EXPECT_FALSE(inIrq()) << "postponed while the counter runs";
    sys->interruptHoldOff = 0;
    System::s_load.acceleratorFitted = 1;
    sys->tickInterrupts();
    EXPECT_TRUE(inIrq());
    EXPECT_EQ(sys->irqSources, 0);
}

}  // namespace
}  // namespace KMRD::test
