#pragma once
// What the step tests share: a title loaded on a cartridge of ours, code placed at game addresses,
// and the CPU made ready to run the instruction at one of them through the title's step.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/tests/ProgramFolder.h"
#include "emulator/titles/tests/TitleRig.h"

namespace KMRD::steptest {

constexpr uint8_t kNop = 0xEA;
constexpr uint8_t kPha = 0x48;
constexpr uint8_t kNmiPending = 0x80;

// The mapping-21 trigger cartridge (512 KiB) loaded as `title`: every address the steps watch lies in
// its ROM ($00:8988 and $80:95CD in bank 0's upper half, $C1:0010 and $86:9326 in banks 1 and 6).
inline std::unique_ptr<testing::TitleRig> loadWatchedMap(uint16_t title) {
    return std::make_unique<testing::TitleRig>(zund::besideProgram(TRIGGERS_HIROM_BIN),
                                               testing::CartridgeSetup{.titleNumber = title, .mappingKind = 21});
}

// Writes `bytes` from a 24-bit address of ROM or RAM, as the game's map sees it.
inline void placeAt(System& sys, uint32_t address, std::initializer_list<uint8_t> bytes) {
    for (const uint8_t byte : bytes) {
        uint8_t* host = sys.hostPointer(uint8_t(address >> 16), uint16_t(address));
        ASSERT_NE(host, nullptr) << std::hex << "no memory at $" << address;
        *host = byte;
        ++address;
    }
}

// Running, at `address`, in native mode with 8-bit A and index registers and no interrupt pending.
inline void readyAt(System& sys, uint32_t address) {
    sys.halted = 0;
    sys.waitHalted = 0;
    sys.interruptFlags = 0;
    sys.programCounter = address;
    sys.flagE = 0;
    sys.setP(0x34);
}

}  // namespace KMRD::steptest
