// Random programs on random audio RAM, I/O page included, with the timers driven as the frame runner
// drives them: 10^7 instructions in four seeded runs. Run under the sanitizers, this shows that no
// instruction indexes outside audio RAM or the boot ROM and that nothing overflows; every instruction
// must charge between 2 and 12 cycles.
#include <gtest/gtest.h>

#include <random>

#include "emulator/apu/tests/spc700_machine.h"

namespace spc700test {
namespace {

using KMRD::SoundCPU;

constexpr int kInstructionsPerRun = 2'500'000;
constexpr int kInstructionsPerRestart = 2000; // random code loops; jump elsewhere now and then

class spc700_fuzz : public ::testing::TestWithParam<uint32_t> {};

TEST_P(spc700_fuzz, random_code_on_random_ram_stays_in_bounds) {
    std::mt19937 random(GetParam());
    Machine machine;
    SoundCPU& cpu = machine.cpu;
    for (uint8_t& byte : cpu.ram)
        byte = uint8_t(random());
    cpu.ya = uint16_t(random());
    cpu.x = uint8_t(random());
    cpu.sp = uint8_t(random());
    cpu.psw = uint8_t(random());
    cpu.bootRomEnabled = random() & 1;

    const int32_t cost = SoundCPU::s_cycleCost;
    for (int executed = 0; executed < kInstructionsPerRun; ++executed) {
        if (executed % kInstructionsPerRestart == 0) cpu.pc = uint16_t(random());
        const int32_t before = cpu.cycles;
        machine.step();
        const int32_t charged = cpu.cycles - before;
        if (charged < 2 * cost || charged > 12 * cost) {
            ADD_FAILURE() << "instruction " << executed << " charged " << charged << " units, pc now "
                          << std::hex << cpu.pc;
            return;
        }
        // The frame runner's part: line boundaries and the timer event.
        if (cpu.cycles >= KMRD::g_lineLength) {
            cpu.cycles -= KMRD::g_lineLength;
            if (cpu.timerLines > 0) --cpu.timerLines;
        }
        if (cpu.timerLines == 0 && cpu.nextTimer <= 2 && cpu.cycles >= int64_t(cpu.timerOffset))
            cpu.advanceTimers();
    }
    EXPECT_LT(cpu.cycles, KMRD::g_lineLength);
}

INSTANTIATE_TEST_SUITE_P(seed, spc700_fuzz, ::testing::Values(1u, 2u, 3u, 4u));

} // namespace
} // namespace spc700test
