// System::runSMP, the catch-up step: one instruction per call, and the port-clear countdown of titles
// 4363-4365 clamped to 38 and counted down before each instruction.
#include <gtest/gtest.h>

#include <memory>

#include "emulator/apu/tests/spc700_machine.h"
#include "emulator/cpu/System.h"

namespace spc700test {
namespace {

using KMRD::SoundCPU;

// Builds a whole System, because runSMP is a System member, and prepares its sound CPU the way
// Machine does, except that psw and sp stay as reset leaves them.
class spc700_run_smp : public ::testing::Test {
protected:
    spc700_run_smp() : system_(new KMRD::System()), cpu(system_->audio.cpu) {
        system_->audio.bindPointers();
        cpu.reset();
        cpu.bootRomEnabled = 0;
        cpu.ram[0xF1] = 0;
        cpu.pc = 0x0400;
    }

    // Writes at the current pc, so a test sets pc before loading; the uint16_t address wraps at
    // the top of RAM.
    void load(std::initializer_list<uint8_t> bytes) {
        uint16_t address = cpu.pc;
        for (uint8_t byte : bytes)
            cpu.ram[address++] = byte;
    }

    // Declared before system_, so it captures the settings before any test changes them and
    // restores them after the System is destroyed.
    SettingsGuard settings_;
    std::unique_ptr<KMRD::System> system_;
    SoundCPU& cpu;
};

TEST_F(spc700_run_smp, runs_exactly_one_instruction) {
    load({0xE8, 0x42, 0xBC, 0x00}); // MOV A,#$42; INC A; NOP
    system_->runSMP();
    EXPECT_EQ(cpu.pc, 0x0402);
    EXPECT_EQ(cpu.a, 0x42);
    // MOV A,#imm costs 2 cycles and INC A costs 2 more, so cycles reach 2 and then 4 times
    // s_cycleCost, one instruction per call.
    EXPECT_EQ(cpu.cycles, 2 * SoundCPU::s_cycleCost);
    system_->runSMP();
    EXPECT_EQ(cpu.pc, 0x0403);
    EXPECT_EQ(cpu.a, 0x43);
    EXPECT_EQ(cpu.cycles, 4 * SoundCPU::s_cycleCost);
}

TEST_F(spc700_run_smp, port_clear_countdown_of_titles_4363_to_4365) {
    struct Case {
        uint16_t title;
        uint32_t before, after;
    };
    // Titles outside 4363-4365 leave the countdown alone. Inside that range, 0 stays 0, 38 or less
    // drops by one, and anything above 38 comes out as 38.
    const Case cases[] = {
        {4363, 0, 0}, {4363, 1, 0},   {4363, 38, 37}, {4364, 39, 38},     {4365, 1000, 38},
        {4364, 5, 4}, {4362, 39, 39}, {4366, 5, 5},   {4100, 1000, 1000},
    };
    for (const Case& c : cases) {
        SoundCPU::s_titleNumber = c.title;
        system_->audio.portClearCountdown = c.before;
        cpu.pc = 0x0400;
        load({0x00}); // NOP
        system_->runSMP();
        EXPECT_EQ(system_->audio.portClearCountdown, c.after) << "title " << c.title << " from " << c.before;
        EXPECT_EQ(cpu.pc, 0x0401);
    }
}

TEST_F(spc700_run_smp, countdown_armed_by_mov_f1_runs_down_over_the_next_instructions) {
    SoundCPU::s_titleNumber = 4364;
    // The write to $F1 arms the countdown during the first call, which shows 38; each following
    // NOP call lowers it by one.
    load({0x8F, 0x10, 0xF1, 0x00, 0x00, 0x00}); // MOV $F1,#$10; NOP x3
    system_->runSMP();
    EXPECT_EQ(system_->audio.portClearCountdown, 38u);
    for (uint32_t expected : {37u, 36u, 35u}) {
        system_->runSMP();
        EXPECT_EQ(system_->audio.portClearCountdown, expected);
    }
}

} // namespace
} // namespace spc700test
