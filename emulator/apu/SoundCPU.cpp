// Sound-CPU power-on and the process-wide settings fixed at title load.
#include <cstring>

#include "emulator/apu/AudioUnit.h"

namespace KMRD {

int32_t SoundCPU::s_cycleCost = 4656;
uint32_t SoundCPU::s_timerRate = 21992727;
uint32_t SoundCPU::s_exactDivide = 0;
uint16_t SoundCPU::s_titleNumber = 0;

namespace {

// Titles 4316-4318 and 4363-4365 start with audio RAM all zero; every other title gets the striped
// pattern below.
bool clearsAudioRamAtReset(uint16_t title) {
    return (title >= 4316 && title <= 4318) || (title >= 4363 && title <= 4365);
}

}  // namespace

void SoundCPU::reset() {
    std::memset(outPorts, 0, sizeof outPorts);
    for (auto& timer : timers) {
        timer.base = 0;
        timer.period = 0;
        timer.target = 1;
    }

    if (clearsAudioRamAtReset(s_titleNumber)) {
        std::memset(ram, 0, sizeof ram);
    } else {
        // 32 bytes of 0x00, 32 bytes of 0xFF, repeating.
        for (uint32_t address = 0; address < sizeof ram; ++address) {
            // Bit 5 of the address picks the value: $001F gives $00, $0020 gives $FF, and $0040
            // gives $00 again.
            ram[address] = (address & 0x20) ? 0xFF : 0x00;
        }
    }

    std::memcpy(ram + kBootRomStart, s_bootRom, sizeof s_bootRom);
    bootRomEnabled = 1;
    ram[0xF1] = 0x80;
    nextTimer = kNoTimer;
    // This is needed after the fill, because the pattern leaves $FF at $F4-$F7, since $F4 has bit
    // 5 set.
    std::memset(ram + 0xF4, 0, 4);
    timerLines = 0;
    timerOffset = 0;
    timerClock = 0;

    AudioUnit& audio = unit();
    audio.dsp.powerOn();  // zeroes the ring indices too
    SoundDSP::s_lineStep = 133382;

    reserved30 = 0;
    cycles = 0;
    ya = 0;
    x = 0;
    psw = 0;
    sp = 0xFF;
    // Reads the reset vector copied in with the boot program, so execution starts at $FFC0.
    pc = read16(0xFFFE);
    stopped = 0;
    audio.portClearCountdown = 0;
    audio.t4363_guardFF10 = 0;
    audio.t4363_guardFF14 = 0;
}

}  // namespace KMRD
