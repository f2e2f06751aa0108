// A sound CPU on its own for instruction tests: a zeroed audio unit after its reset, with the boot ROM
// switched off so the whole of audio RAM is plain memory unless a test turns the ROM back on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/apu/AudioUnit.h"
#include "emulator/apu/tests/spc700_encoder.h"

namespace spc700test {

// Status-word bits by their letters, for test tables (`using namespace spc700test::psw;`).
namespace psw {
inline constexpr uint8_t C = KMRD::SoundCPU::kFlagC;
inline constexpr uint8_t Z = KMRD::SoundCPU::kFlagZ;
inline constexpr uint8_t I = KMRD::SoundCPU::kFlagI;
inline constexpr uint8_t H = KMRD::SoundCPU::kFlagH;
inline constexpr uint8_t B = KMRD::SoundCPU::kFlagB;
inline constexpr uint8_t P = KMRD::SoundCPU::kFlagP;
inline constexpr uint8_t V = KMRD::SoundCPU::kFlagV;
inline constexpr uint8_t N = KMRD::SoundCPU::kFlagN;
} // namespace psw

// Restores the process-wide settings a test changes.
class SettingsGuard {
public:
    SettingsGuard()
        : cycleCost_(KMRD::SoundCPU::s_cycleCost), exactDivide_(KMRD::SoundCPU::s_exactDivide),
          titleNumber_(KMRD::SoundCPU::s_titleNumber) {}
    ~SettingsGuard() {
        KMRD::SoundCPU::s_cycleCost = cycleCost_;
        KMRD::SoundCPU::s_exactDivide = exactDivide_;
        KMRD::SoundCPU::s_titleNumber = titleNumber_;
    }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

private:
    int32_t cycleCost_;
    uint32_t exactDivide_;
    uint16_t titleNumber_;
};

class Machine {
public:
    Machine() : unit_(new KMRD::AudioUnit()), cpu(unit_->cpu) {
        unit_->bindPointers();
        cpu.reset();
        disableBootRom();
        cpu.psw = 0;
        cpu.sp = 0xEF;
        cpu.pc = 0x0200;
    }

    KMRD::AudioUnit& unit() { return *unit_; }

    void disableBootRom() {
        cpu.bootRomEnabled = 0;
        cpu.ram[0xF1] = 0;
    }

    void load(uint16_t address, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            cpu.ram[uint16_t(address + i)] = bytes[i];
    }

    // Loads the program at its origin and points pc at it.
    void loadProgram(const Encoder& program) {
        load(program.origin(), program.finish());
        cpu.pc = program.origin();
    }

    void pokeWord(uint16_t address, uint16_t value) {
        cpu.ram[address] = uint8_t(value);
        cpu.ram[uint16_t(address + 1)] = uint8_t(value >> 8);
    }

    // One instruction the way the frame runner's step runs it.
    void step() {
        const uint8_t opcode = cpu.read8(cpu.pc++);
        (cpu.*KMRD::SoundCPU::s_opcodeDispatch[opcode])();
    }

    void steps(int count) {
        for (int i = 0; i < count; ++i)
            step();
    }

private:
    std::unique_ptr<KMRD::AudioUnit> unit_;

public:
    KMRD::SoundCPU& cpu;
};

} // namespace spc700test
