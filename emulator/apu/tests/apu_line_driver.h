// A stand-in for the frame runner's sound side, for tests: it advances main-CPU time through a
// line, keeps the sound CPU in step (one instruction at a time when a step function is given,
// otherwise an idle sound CPU simply follows the main time), raises the timer event at
// timerOffset in the line where timerLines is 0, and at every line boundary subtracts the line
// length from both times, counts timerLines down and runs the DSP.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "emulator/apu/AudioUnit.h"

namespace KMRD::test {

class LineDriver {
public:
    using Step = void (*)(AudioUnit&);

    explicit LineDriver(AudioUnit& unit, Step step = nullptr) : m_unit(unit), m_step(step) {}

    int32_t mainCycles() const { return m_mainCycles; }
    uint64_t timerEvents() const { return m_timerEvents; }

    // Advances the main CPU's time to `time` units from the start of the current line.
    void runTo(int32_t time) {
        SoundCPU& cpu = m_unit.cpu;
        for (;;) {
            const bool due = cpu.timerLines == 0 && cpu.nextTimer <= 2 &&
                             static_cast<int64_t>(cpu.timerOffset) <= time;
            const int32_t until = due ? std::max(static_cast<int32_t>(cpu.timerOffset), m_mainCycles) : time;
            catchUp(until);
            m_mainCycles = until;
            if (!due) break;
            cpu.advanceTimers();
            ++m_timerEvents;
        }
    }

    void finishLine() {
        runTo(g_lineLength);
        SoundCPU& cpu = m_unit.cpu;
        m_mainCycles -= g_lineLength;
        cpu.cycles -= g_lineLength;
        cpu.timerLines = static_cast<int16_t>(std::max(cpu.timerLines - 1, 0));
        m_unit.dsp.run(SoundDSP::s_lineStep);
    }

    void runLines(int lines) {
        for (int i = 0; i < lines; ++i) finishLine();
    }

private:
    void catchUp(int32_t time) {
        SoundCPU& cpu = m_unit.cpu;
        if (m_step) {
            while (cpu.cycles <= time) m_step(m_unit);
        } else {
            cpu.cycles = std::max(cpu.cycles, time);
        }
    }

    AudioUnit& m_unit;
    Step m_step;
    int32_t m_mainCycles = 0;
    uint64_t m_timerEvents = 0;
};

// A zeroed, bound and reset audio unit on the heap (the record is large).
inline std::unique_ptr<AudioUnit> makeResetUnit() {
    auto unit = std::make_unique<AudioUnit>();
    unit->bindPointers();
    unit->cpu.reset();
    return unit;
}

}  // namespace KMRD::test
