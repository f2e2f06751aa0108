// The save-tag table: unique tags, fields inside the record, and a copy through the table carries
// the whole sound-CPU state (the DSP's round trip is in dsp_state_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "emulator/apu/AudioUnitSaveTags.h"
#include "emulator/apu/tests/apu_line_driver.h"

namespace KMRD {
namespace {

TEST(save_tags, UniqueAndInsideTheRecord) {
    std::set<uint16_t> tags;
    for (const AudioSaveField& f : audioUnitSaveFields()) {
        EXPECT_TRUE(tags.insert(f.tag).second) << "tag " << std::hex << f.tag;
        EXPECT_LE(f.offset + (f.count - 1) * f.stride + f.elementSize, sizeof(AudioUnit)) << std::hex << f.tag;
    }
    EXPECT_EQ(tags.size(), 24u + 28u + 25u + 4u);
    EXPECT_TRUE(tags.count(0xF40) && tags.count(0xF52) && tags.count(0x453));
    EXPECT_TRUE(tags.count(0xF81) && tags.count(0xFC8) && tags.count(0xFCD) && tags.count(0xFAF));
}

TEST(save_tags, CopyThroughTheTableRestoresTheSoundCpu) {
    auto source = test::makeResetUnit();
    SoundCPU& cpu = source->cpu;
    cpu.writeIO(0xFA, 3);
    cpu.writeIO(0xFC, 7);
    cpu.writeIO(0xF1, 0x05);
    cpu.cycles = 12345;
    cpu.pc = 0x1234;
    cpu.ya = 0xBEEF;
    cpu.x = 9;
    cpu.sp = 0x80;
    cpu.psw = 0xA5;
    cpu.outPorts[2] = 0x42;
    cpu.stopped = 1;
    cpu.ram[0x4321] = 0x99;
    source->portClearCountdown = 38;
    source->titleCountdownC = 5;

    auto target = test::makeResetUnit();
    std::vector<uint8_t> element;
    for (const AudioSaveField& f : audioUnitSaveFields()) {
        element.resize(storedElementSize(f));
        for (uint32_t i = 0; i < f.count; ++i) {
            saveElement(*source, f, i, element.data());
            loadElement(*target, f, i, element.data());
        }
    }
    const SoundCPU& copy = target->cpu;
    EXPECT_EQ(0, std::memcmp(&copy, &cpu, sizeof(SoundCPU)));
    EXPECT_EQ(target->portClearCountdown, 38u);
    EXPECT_EQ(target->titleCountdownC, 5u);
}

}  // namespace
}  // namespace KMRD
