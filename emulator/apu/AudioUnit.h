// The audio unit record: sound CPU, DSP and three per-title counters, embedded by value in the
// console record and zeroed with it. The sound CPU's per-access memory operations are defined
// inline here; the I/O page cases go out of line (SoundCpuMemory.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "emulator/apu/SoundCPU.h"
#include "emulator/apu/SoundDSP.h"

namespace KMRD {

// Length of one picture line in time units (349,440 by default). The console record's line length
// is this variable: the sound CPU's timers need it and must build without the bus.
inline int32_t g_lineLength = 349440;

struct AudioUnit {
    SoundCPU cpu;
    SoundDSP dsp;
    // Set to 38 by MOV dp,#imm of titles 4363-4365; clamped and counted down by System::runSMP.
    uint32_t portClearCountdown;
    // The guard countdowns of the main-CPU step of titles 4363-4365 (per-title hook state kept here);
    // the audio unit only clears and saves them.
    uint32_t t4363_guardFF10;
    uint32_t t4363_guardFF14;

    // Done once by the title load: the DSP's self, ram and ring pointers, echo pointers at ram,
    // every voice mixing into mainMix, sample clock and write queue at 0.
    void bindPointers();
};

static_assert(std::is_standard_layout_v<AudioUnit> && offsetof(AudioUnit, cpu) == 0,
              "SoundCPU::unit() relies on the sound CPU being the first member of its unit");
static_assert(std::is_trivially_copyable_v<AudioUnit>, "the console record is zero-filled and copied");

inline AudioUnit& SoundCPU::unit() {
    return *reinterpret_cast<AudioUnit*>(this);
}

// Reads: the boot ROM overlay, the DSP data port and the read-clear timer counters are the only
// cases that differ from plain RAM; everything else is one load.
inline uint8_t SoundCPU::read8(uint16_t address) {
    if (address >= kBootRomStart) {
        return bootRomEnabled ? s_bootRom[address - kBootRomStart] : ram[address];
    }
    if (address == 0xF3 || static_cast<unsigned>(address - 0xFD) < 3u) {
        return readIOPage(address);
    }
    return ram[address];
}

inline uint8_t SoundCPU::readIOPage(uint16_t address) {
    if (address == 0xF3) {
        return unit().dsp.readRegister();
    }
    const uint8_t count = ram[address];
    ram[address] = 0;
    return count;
}

inline uint16_t SoundCPU::read16(uint16_t address) {
    const uint8_t low = read8(address);
    const uint8_t high = read8(static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>(low | (high << 8));
}

inline uint16_t SoundCPU::fetch8() {
    const uint8_t byte = read8(pc++);
    return static_cast<uint16_t>(byte | ((psw & kFlagP) << 3));
}

inline uint16_t SoundCPU::readDirectX() {
    const uint8_t byte = read8(pc++);
    return static_cast<uint16_t>(((byte + x) & 0xFF) | ((psw & kFlagP) << 3));
}

inline uint16_t SoundCPU::readDirectY() {
    const uint8_t byte = read8(pc++);
    return static_cast<uint16_t>(((byte + y) & 0xFF) | ((psw & kFlagP) << 3));
}

inline uint16_t SoundCPU::readIndirectX() {
    return read16(readDirectX());
}

inline uint16_t SoundCPU::readIndirectY() {
    return static_cast<uint16_t>(read16(fetch8()) + y);
}

inline uint16_t SoundCPU::readBitAddress(uint8_t& mask) {
    const uint16_t word = read16(pc);
    pc = static_cast<uint16_t>(pc + 2);
    mask = static_cast<uint8_t>(1u << (word >> 13));
    return word & 0x1FFF;
}

// Writes: only $F1-$FF differ from plain RAM (one compare); ROM-overlaid bytes are written too.
inline void SoundCPU::writeIO(uint16_t address, uint8_t value) {
    if (static_cast<unsigned>(address - 0xF1) < 15u) {
        writeIOPage(address, value);
        return;
    }
    ram[address] = value;
}

inline void SoundCPU::push16(uint16_t value) {
    writeIO(static_cast<uint16_t>(0x100 + sp), static_cast<uint8_t>(value >> 8));
    writeIO(static_cast<uint16_t>(0x100 + ((sp - 1) & 0xFF)), static_cast<uint8_t>(value));
    sp = static_cast<uint8_t>(sp - 2);
}

inline void SoundCPU::setCompareFlags(uint32_t a, uint32_t b) {
    const uint32_t r = (a - b) & 0xFFFF;
    psw = static_cast<uint8_t>(psw & ~(kFlagC | kFlagZ | kFlagN));
    if (!(r & 0x8000)) psw |= kFlagC;
    if ((r & 0xFF) == 0) psw |= kFlagZ;
    psw |= static_cast<uint8_t>(r & kFlagN);
}

inline uint8_t SoundCPU::addWithCarry(uint8_t a, uint8_t b) {
    const uint32_t r = a + b + (psw & kFlagC);
    psw = static_cast<uint8_t>(psw & ~(kFlagC | kFlagV | kFlagH));
    if (r > 0xFF) psw |= kFlagC;
    if ((r ^ a) & (r ^ b) & 0x80) psw |= kFlagV;
    if ((a ^ b ^ r) & 0x10) psw |= kFlagH;
    return static_cast<uint8_t>(r);
}

inline uint8_t SoundCPU::subtractWithBorrow(uint8_t a, uint8_t b) {
    const uint32_t r = (a - b - ((psw & kFlagC) ? 0u : 1u)) & 0xFFFF;
    psw = static_cast<uint8_t>(psw & ~(kFlagC | kFlagV | kFlagH));
    if (!(r & 0x8000)) psw |= kFlagC;
    if (((a ^ b) & 0x80) && ((a ^ r) & 0x80)) psw |= kFlagV;
    if (!((a ^ b ^ r) & 0x10)) psw |= kFlagH;
    return static_cast<uint8_t>(r);
}

}  // namespace KMRD
