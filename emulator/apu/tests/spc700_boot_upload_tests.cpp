// The boot program run by the instruction set from reset: it announces itself in the ports, takes a
// block of bytes from the main CPU through the port handshake and jumps to it. The main CPU's side is
// played by the test, writing the input ports the way the bus does.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/apu/tests/spc700_machine.h"

namespace spc700test {
namespace {

using KMRD::SoundCPU;

class BootUpload {
public:
    BootUpload() {
        machine.cpu.reset(); // boot ROM on, pc at its reset vector
    }

    // Runs the sound CPU until output port `port` shows `value`; false after too many instructions.
    bool runUntilPort(int port, uint8_t value) {
        for (int i = 0; i < 100000; ++i) {
            if (machine.cpu.outPorts[port] == value) return true;
            machine.step();
        }
        return machine.cpu.outPorts[port] == value;
    }

    void writePort(int port, uint8_t value) { machine.cpu.ram[0xF4 + port] = value; }

    Machine machine;
};

TEST(spc700_boot_upload, block_is_stored_and_run) {
    BootUpload boot;
    SoundCPU& cpu = boot.machine.cpu;
    ASSERT_TRUE(boot.runUntilPort(0, 0xAA));
    ASSERT_TRUE(boot.runUntilPort(1, 0xBB));

    // A program that reports in port 3, padded past a page boundary.
    constexpr uint16_t kDestination = 0x0300;
    Encoder program(kDestination);
    program.label("entry")
        .emit("MOV A,#imm", {0x5A})
        .emit("MOV dp,A", {0xF7})
        .label("idle")
        .emit("BRA rel", {"idle"});
    std::vector<uint8_t> block = program.finish();
    while (block.size() < 300)
        block.push_back(uint8_t(block.size() * 7));

    boot.writePort(2, uint8_t(kDestination));
    boot.writePort(3, uint8_t(kDestination >> 8));
    boot.writePort(1, 0x01); // a block follows
    boot.writePort(0, 0xCC);
    ASSERT_TRUE(boot.runUntilPort(0, 0xCC)) << "kick not echoed";
    for (size_t i = 0; i < block.size(); ++i) {
        boot.writePort(1, block[i]);
        boot.writePort(0, uint8_t(i));
        ASSERT_TRUE(boot.runUntilPort(0, uint8_t(i))) << "byte " << i << " not acknowledged";
    }
    for (size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(cpu.ram[kDestination + i], block[i]) << "byte " << i;

    // Jump command: port 1 = 0, the address in ports 2-3, a new kick.
    const uint8_t kick = uint8_t(block.size() + 1);
    boot.writePort(2, uint8_t(kDestination));
    boot.writePort(3, uint8_t(kDestination >> 8));
    boot.writePort(1, 0x00);
    boot.writePort(0, kick);
    ASSERT_TRUE(boot.runUntilPort(3, 0x5A)) << "uploaded program did not run";
    EXPECT_GE(cpu.pc, kDestination);
    EXPECT_LT(cpu.pc, kDestination + 8);
}

} // namespace
} // namespace spc700test
