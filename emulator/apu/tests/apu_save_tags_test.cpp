// The save-tag table of the sound-CPU part: unique tags, fields inside the record, and a copy
// through the table carries the whole sound-CPU state.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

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
    EXPECT_EQ(tags.size(), 24u);
    EXPECT_TRUE(tags.count(0xF40) && tags.count(0xF52) && tags.count(0x453));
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
    const auto* from = reinterpret_cast<const uint8_t*>(source.get());
    auto* to = reinterpret_cast<uint8_t*>(target.get());
    for (const AudioSaveField& f : audioUnitSaveFields()) {
        for (uint32_t i = 0; i < f.count; ++i) {
            std::memcpy(to + f.offset + i * f.stride, from + f.offset + i * f.stride, f.elementSize);
        }
    }
    const SoundCPU& copy = target->cpu;
    EXPECT_EQ(0, std::memcmp(&copy, &cpu, sizeof(SoundCPU)));
    EXPECT_EQ(target->portClearCountdown, 38u);
    EXPECT_EQ(target->titleCountdownC, 5u);
}

}  // namespace
}  // namespace KMRD
