// The sound CPU's I/O page: control, DSP port, output ports and timer targets.
#include "emulator/apu/AudioUnit.h"

namespace KMRD {

void SoundCPU::writeIOPage(uint16_t address, uint8_t value) {
    switch (address) {
    case 0xF1:
        writeControl(value);
        return;
    case 0xF3:
        // The data port goes to the DSP register selected by $F2; ram[$F3] keeps its byte.
        unit().dsp.writeRegister(ram[0xF2] & 0x7F, value);
        return;
    case 0xF4:
    case 0xF5:
    case 0xF6:
    case 0xF7:
        // Output ports only: ram keeps the byte the main CPU wrote.
        outPorts[address - 0xF4] = value;
        return;
    case 0xFA:
    case 0xFB:
    case 0xFC:
        writeTarget(address - 0xFA, value);
        return;
    case 0xFD:
    case 0xFE:
    case 0xFF:
        return;  // the counters are read-only
    default:
        ram[address] = value;  // $F2, $F8, $F9
        return;
    }
}

void SoundCPU::writeTarget(unsigned timer, uint8_t value) {
    uint32_t target = ((value - 1u) & 0xFF) + 1;  // 0 means 256
    if (timer < 2) {
        target *= 8;  // timers 0 and 1 count at 8 kHz
    }
    auto& t = timers[timer];
    t.target = target;
    if (t.period != 0 && t.period != target) {
        t.period = target;
        syncTimers(cycles - plannedEventTime());
    }
    ram[0xFA + timer] = value;
}

void SoundCPU::writeControl(uint8_t value) {
    const uint8_t changed = ram[0xF1] ^ value;
    if (changed & 7) {
        const int64_t t = cycles - plannedEventTime();
        const uint32_t now = timerClockAt(t);
        for (unsigned i = 0; i < 3; ++i) {
            if (!(changed & (1u << i))) continue;
            auto& timer = timers[i];
            timer.period = 0;
            if (value & (1u << i)) {
                ram[0xFD + i] = 0;
                timer.base = now;
                timer.period = timer.target;
            }
        }
        syncTimers(t);
    }
    ram[0xF1] = value;
    if (value & 0x10) {
        ram[0xF4] = 0;
        ram[0xF5] = 0;
    }
    if (value & 0x20) {
        ram[0xF6] = 0;
        ram[0xF7] = 0;
    }
    bootRomEnabled = (value >> 7) & 1;
}

}  // namespace KMRD
