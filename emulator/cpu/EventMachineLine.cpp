// The scanline event machine: a small chain of events per line (refresh stall, HDMA, end of line,
// with the H-timer IRQ and the sound timer spliced in), the end-of-line work that counts lines,
// opens vblank and starts frames, and the re-plan after a timer or enable write.

#include <limits>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/RestoredStateLimits.h"
#include "emulator/cpu/System.h"
#include "emulator/ppu/FixedColourSmoothing.h"
#include "emulator/shell/KMRDEmu.h"

namespace KMRD {

namespace {

constexpr uint8_t kLineNmiPending = 0x80;
constexpr uint8_t kSourceNmi = 0x80, kSourceVTimer = 0x40, kSourceHTimer = 0x20;

// The title whose vblank opens one line early.
constexpr uint16_t kEarlyVblankTitle = 4127;

// Splices the sound-CPU timer in front of the pending event when it is due first (a tie goes to
// the sound timer).
void insertSoundTimer(System& sys) {
    const SoundCPU& sound = sys.audio.cpu;
    if (sound.timerLines == 0 && sound.nextTimer <= 2 && int32_t(sound.timerOffset) <= sys.eventTarget) {
        sys.eventNext[SoundTimer] = sys.eventKind;
        sys.eventKind = SoundTimer;
        sys.eventTarget = int32_t(sound.timerOffset);
    }
}

void unlinkHTimer(System& sys) {
    if (sys.eventNext[sys.hTimerPredecessor] == HTimer) sys.eventNext[sys.hTimerPredecessor] = sys.eventNext[HTimer];
}

// Links HTimer between the two base events around its position. A position at or past the line
// end (H timer values above the last dot) is never reached and stays unlinked, so the line still
// ends at L.
bool linkHTimer(System& sys) {
    unlinkHTimer(sys);
    const int32_t position = sys.eventPosition[HTimer];
    if (position >= sys.eventPosition[EndOfLine]) return false;
    if (position < sys.eventPosition[Refresh]) {
        sys.hTimerPredecessor = EndOfLine;
        sys.eventNext[HTimer] = Refresh;
    } else if (position < sys.eventPosition[Hdma]) {
        sys.hTimerPredecessor = Refresh;
        sys.eventNext[HTimer] = Hdma;
    } else {
        sys.hTimerPredecessor = Hdma;
        sys.eventNext[HTimer] = EndOfLine;
    }
    sys.eventNext[sys.hTimerPredecessor] = HTimer;
    return true;
}

bool vTimerInFrame(const System& sys) { return sys.vTimer < uint32_t(System::s_linesPerFrame); }

void hdmaEvent(System& sys) {
    if (sys.currentLine > KPPU::frameVisibleLines(sys.ppu) || sys.hdmaActiveMask == 0) return;
    sys.dmaActive = 1;
    sys.cycles += 3 * CPU::internalCycle;
    for (int n = 0; n < 8; ++n) {
        const uint8_t bit = uint8_t(1 << n);
        if (!(sys.hdmaActiveMask & bit)) continue;
        if (sys.doHDMA_(n) == 0) {
            sys.hdmaActiveMask &= uint8_t(~bit);
            sys.hdmaDoneMask |= bit;
        }
    }
    sys.dmaActive = 0;
}

void hTimerEvent(System& sys) {
    if (!sys.hTimerIrqEnable) return;
    sys.moveCounter(sys.eventPosition[HTimer]);
    sys.raiseIrq(kSourceHTimer);
    // With the V timer it fires once a frame: the line start links it again on the IRQ line.
    if (sys.vTimerIrqEnable) unlinkHTimer(sys);
}

// Restarts the frame's HDMA from every active channel's table start.
void frameWrap(System& sys) {
    sys.placeLineEvents();
    ++g_lineHistoryFrame;
    sys.currentLine = int16_t(sys.currentLine - System::s_linesPerFrame);
    sys.irqSources &= uint8_t(~kSourceNmi);
    sys.hdmaActiveMask = sys.hdmaEnable;
    sys.fieldParity ^= 1;
    sys.hdmaDoneMask = 0;
    sys.dmaActive = 1;
    if (sys.hdmaEnable) sys.cycles += 3 * CPU::internalCycle;
    for (int n = 0; n < 8; ++n) {
        System::DmaChannel& ch = sys.dmaChannels[n];
        ch.source = nullptr;
        ch.transferPending = 0;
        ch.repeat = 0;
        const uint8_t bit = uint8_t(1 << n);
        if (!(sys.hdmaActiveMask & bit)) continue;
        ch.lineCounter = 0;
        ch.tableAddress = ch.aAddress;
        if (sys.fetchHDMAEntry(ch) == 0) {
            sys.hdmaActiveMask &= uint8_t(~bit);
            sys.hdmaDoneMask |= bit;
        }
    }
    sys.dmaActive = 0;
}

void startVblank(System& sys) {
    if (!sys.ppu.bForcedBlank) KPPU::reloadOamAddress(sys.ppu.sprites);
    sys.vblankFlag = 1;
    sys.hdmaActiveMask = 0;
    if (sys.nmiEnable) {
        sys.nmiDelay = 4;
        sys.irqSources |= kSourceNmi;
        sys.interruptFlags |= kLineNmiPending;
    }
    KPPU::flushLines(sys.ppu);
    sys.finishFrame();
}

void endOfLine(System& sys) {
    const int32_t lineLength = System::s_lineLength;
    if (System::s_load.graphicsCoprocessorFitted) g_rzp.runSlice();
    sys.moveCounter(int64_t(sys.cycles) - lineLength);
    sys.audio.cpu.cycles -= lineLength;
    sys.now = sys.cycles;
    int16_t& linesToSkip = sys.audio.cpu.timerLines;
    if (linesToSkip > 0) --linesToSkip;
    if (linesToSkip < 0) linesToSkip = 0;

    sys.currentLine = int16_t(sys.currentLine + 1);
    // A held accelerator, or one that lags behind (a few instructions per main-CPU instruction), falls
    // a line further back at every line: its counter stops at the bottom of int32_t instead of wrapping
    // to the top, where the accelerator would seem far ahead.
    if (System::s_load.acceleratorFitted) {
        int32_t& lag = sys.kx1.cycles;
        lag = lag < std::numeric_limits<int32_t>::min() + lineLength ? std::numeric_limits<int32_t>::min() : lag - lineLength;
    }
    // The count latched at the frame's start: a $2133 write during the frame moves neither the
    // last target line nor vblank, which therefore opens once per frame.
    const int32_t visible = KPPU::frameVisibleLines(sys.ppu);
    const int32_t line = sys.currentLine;
    if (line <= visible) {
        sys.ppu.nTargetLine = int16_t(line);
        if (System::s_load.lineHistoryOption && line < ppu::kHistoryLines)
            KPPU::s_fixedColourHistory[ppu::historyRecordOffset(uint32_t(line), g_lineHistoryFrame) + 3] = 0;
    }
    if (line >= System::s_linesPerFrame) frameWrap(sys);

    if (sys.vTimerIrqEnable) {
        if (sys.hTimerIrqEnable) {
            if (sys.currentLine == sys.irqLine && vTimerInFrame(sys)) linkHTimer(sys);
        } else if (sys.currentLine == int32_t(sys.vTimer)) {
            sys.moveCounter(0);
            if (System::s_load.acceleratorFitted) sys.kx1.cycles = 0;
            sys.raiseIrq(kSourceVTimer);
        }
    }

    const int32_t vblankLine = System::s_load.titleNumber == kEarlyVblankTitle ? visible : visible + 1;
    if (sys.currentLine == vblankLine) {
        startVblank(sys);
    } else if (sys.currentLine == visible + System::s_autoJoypadLineOffset) {
        if (KMRDEmuCore::s_instance && KMRDEmuCore::s_instance->controller) KMRDEmuCore::s_instance->controller->startAutoPortRead();
    } else if (sys.currentLine == 1) {
        sys.vblankFlag = 0;
        sys.interruptFlags &= uint8_t(~kLineNmiPending);  // an NMI not entered by now is dropped
        KPPU::beginFrame(sys.ppu);
        ++sys.frameNumber;
    }

    sys.audio.dsp.run(SoundDSP::s_lineStep);
}

}  // namespace

void System::placeLineEvents(int32_t (&position)[kEventKindCount]) {
    position[Refresh] = s_refreshPosition;
    position[Hdma] = s_hblankPosition;
    position[EndOfLine] = s_lineLength;
}

void System::checkEvents() {
    if (cycles >= eventTarget) lineEvent();
    now = cycles;
}

void System::lineEvent() {
    if (++eventsDispatched > kFrameEventBudget) [[unlikely]] {
        endFrameOverBudget();
        return;
    }
    if (eventKind >= kEventKindCount) eventKind = EndOfLine;  // only a corrupt restored state
    switch (eventKind) {
        case Refresh: cycles += s_refreshCost; break;
        case Hdma: hdmaEvent(*this); break;
        case EndOfLine: endOfLine(*this); break;
        case HTimer: hTimerEvent(*this); break;
        case SoundTimer: audio.cpu.advanceTimers(); break;
        default: break;
    }
    const int32_t next = eventNext[eventKind];
    eventKind = uint16_t(next >= 0 && next < kEventKindCount ? next : EndOfLine);
    eventTarget = eventPosition[eventKind];
    insertSoundTimer(*this);
}

void System::replanEvents() {
    if (now < eventPosition[Refresh])
        eventKind = Refresh;
    else if (now < eventPosition[Hdma])
        eventKind = Hdma;
    else
        eventKind = EndOfLine;
    eventTarget = eventPosition[eventKind];

    unlinkHTimer(*this);
    if (hTimerIrqEnable) {
        eventPosition[HTimer] = hIrqPosition;
        const bool thisLine = currentLine == irqLine && vTimerInFrame(*this) && hIrqPosition > now;
        if ((!vTimerIrqEnable || thisLine) && linkHTimer(*this)) {
            // The base event just chosen follows the H-timer slot: the timer is due before it
            // (or already past) in this line, so it becomes the pending event.
            if (eventKind == eventNext[HTimer]) {
                eventKind = HTimer;
                eventTarget = hIrqPosition;
            }
        }
    }
    insertSoundTimer(*this);
    if (!hTimerIrqEnable && !vTimerIrqEnable) irqSources &= uint8_t(~(kSourceVTimer | kSourceHTimer));
}

}  // namespace KMRD
