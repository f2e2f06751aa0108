// The boot program's upload protocol, driven from a main-CPU side written here: 300 bytes to
// $0200 followed by a jump, after which the uploaded program runs.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "emulator/apu/tests/apu_line_driver.h"

namespace KMRD {
namespace {

void stepSoundCpu(AudioUnit& unit) {
    SoundCPU& cpu = unit.cpu;
    const uint8_t opcode = cpu.read8(cpu.pc++);
    (cpu.*SoundCPU::s_opcodeDispatch[opcode])();
}

class MainSide {
public:
    explicit MainSide(AudioUnit& unit) : m_unit(unit) {}

    // The main CPU's write of $2140 + port.
    void writePort(unsigned port, uint8_t value) { m_unit.cpu.ram[0xF4 + port] = value; }
    // The main CPU's read of $2140 + port.
    uint8_t readPort(unsigned port) const { return m_unit.cpu.outPorts[port]; }

    // Lets the sound CPU run until the condition holds (a bounded number of instructions).
    bool waitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 20000; ++i) {
            if (condition()) return true;
            stepSoundCpu(m_unit);
        }
        return condition();
    }

    // One block: destination in ports 2-3, port 1 non-zero, kick in port 0, then every byte
    // with its running index. Returns the last index used.
    bool uploadBlock(uint16_t address, const std::vector<uint8_t>& bytes, uint8_t kick, uint8_t& lastIndex) {
        writePort(2, static_cast<uint8_t>(address));
        writePort(3, static_cast<uint8_t>(address >> 8));
        writePort(1, 1);
        writePort(0, kick);
        if (!waitFor([&] { return readPort(0) == kick; })) return false;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const uint8_t index = static_cast<uint8_t>(i);
            writePort(1, bytes[i]);
            writePort(0, index);
            if (!waitFor([&] { return readPort(0) == index; })) return false;
            lastIndex = index;
        }
        return true;
    }

    bool jump(uint16_t address, uint8_t kick) {
        writePort(2, static_cast<uint8_t>(address));
        writePort(3, static_cast<uint8_t>(address >> 8));
        writePort(1, 0);
        writePort(0, kick);
        return waitFor([&] { return readPort(0) == kick; });
    }

private:
    AudioUnit& m_unit;
};

uint8_t nextKick(uint8_t lastIndex) {
    uint8_t kick = static_cast<uint8_t>(lastIndex + 2);
    return kick == 0 ? 1 : kick;
}

TEST(boot_program, UploadsAndRunsAProgram) {
    auto unit = test::makeResetUnit();
    MainSide main(*unit);
    ASSERT_TRUE(main.waitFor([&] { return main.readPort(0) == 0xAA && main.readPort(1) == 0xBB; }));
    EXPECT_EQ(unit->cpu.sp, 0xEF);

    // MOV $F7,#$5A ; MOV A,$0280 ; MOV $F6,A ; BRA $ ; then filler up to 300 bytes.
    std::vector<uint8_t> program = {0x8F, 0x5A, 0xF7, 0xE5, 0x80, 0x02, 0xC4, 0xF6, 0x2F, 0xFE};
    while (program.size() < 300) program.push_back(static_cast<uint8_t>(program.size() * 37 + 11));

    uint8_t last = 0;
    ASSERT_TRUE(main.uploadBlock(0x0200, program, 0xCC, last));
    EXPECT_EQ(last, (300 - 1) & 0xFF);
    ASSERT_TRUE(main.jump(0x0200, nextKick(last)));
    ASSERT_TRUE(main.waitFor([&] { return main.readPort(3) == 0x5A; }));
    ASSERT_TRUE(main.waitFor([&] { return main.readPort(2) == program[0x80]; }));

    for (size_t i = 0; i < program.size(); ++i) {
        ASSERT_EQ(unit->cpu.ram[0x0200 + i], program[i]) << "byte " << i;
    }
    // The direct page was cleared (the boot program keeps its pointer in $00-$01).
    for (uint16_t a = 0x02; a <= 0xEF; ++a) {
        ASSERT_EQ(unit->cpu.ram[a], 0) << "address " << a;
    }
    EXPECT_GE(unit->cpu.pc, 0x0200);
    EXPECT_LT(unit->cpu.pc, 0x0200 + 10);
}

TEST(boot_program, SecondBlockAfterAKickAndTheVectorIsInTheRom) {
    EXPECT_EQ(SoundCPU::s_bootRom[62] | (SoundCPU::s_bootRom[63] << 8), 0xFFC0);

    auto unit = test::makeResetUnit();
    MainSide main(*unit);
    ASSERT_TRUE(main.waitFor([&] { return main.readPort(0) == 0xAA; }));
    const std::vector<uint8_t> first = {1, 2, 3};
    const std::vector<uint8_t> second(256 + 4, 0x77);  // crosses a 256-byte page
    uint8_t last = 0;
    ASSERT_TRUE(main.uploadBlock(0x1000, first, 0xCC, last));
    ASSERT_TRUE(main.uploadBlock(0x2000, second, nextKick(last), last));
    EXPECT_EQ(unit->cpu.ram[0x1002], 3);
    EXPECT_EQ(unit->cpu.ram[0x1003], 0x00);  // untouched reset pattern (bit 5 of the address clear)
    EXPECT_EQ(unit->cpu.ram[0x2000], 0x77);
    EXPECT_EQ(unit->cpu.ram[0x2103], 0x77);
    EXPECT_EQ(unit->cpu.ram[0x2104], 0x00);
}

}  // namespace
}  // namespace KMRD
