#pragma once
// The battery-RAM image of the emulator object (KMRDEmu::SaveData and LoadData, kind 0): the RAM
// bytes alone, or behind a 32-byte header with the size and a checksum.

#include <cstdint>

namespace KMRD {
struct System;
}

inline constexpr uint32_t kBatterySaveHeaderBytes = 32;
inline constexpr uint32_t kBatterySaveMagic0 = 0xA58635C1;
inline constexpr uint32_t kBatterySaveMagic1 = 0x2C94CB65;

// The RAM the image covers: the accelerator's BW-RAM when it is fitted, else the cartridge RAM (both
// are the same buffer).
struct BatteryRamView {
    uint8_t* data;
    uint32_t size;
};
BatteryRamView batteryRamOf(KMRD::System& system);

// Writes the image into buffer: size, or size + 32 with the header; 0 (nothing written) when the
// capacity is too small. Clears the modified flag on success.
uint32_t saveBatteryRamImage(KMRD::System& system, uint8_t* buffer, uint32_t capacity, bool withHeader);

// Reads an image into the RAM: returns length and sets *done = 0, or returns 0 with the RAM
// unchanged when the input is shorter than the RAM, (headerMode 1) its length is neither size nor
// size + 32, or its header names another size or checksum.
uint32_t loadBatteryRamImage(KMRD::System& system, const uint8_t* bytes, uint32_t length, int32_t headerMode,
                             uint32_t* done);
