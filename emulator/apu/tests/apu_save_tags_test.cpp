// The save-tag table: unique tags, fields inside the record, and a copy through the table carries
// the whole sound-CPU state (the DSP's round trip is in dsp_state_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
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
    EXPECT_EQ(tags.size(), 24u + 29u + 25u + 4u);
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
    source->t4363_guardFF14 = 5;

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
    EXPECT_EQ(target->t4363_guardFF14, 5u);
}

// The output ring travels as its raw samples through each unit's ring pointer, wherever that ring
// starts inside its storage; a unit whose pointers were never bound saves silence and loads nothing.
TEST(save_tags, RingSamplesThroughTheRingPointer) {
    const auto& fields = audioUnitSaveFields();
    const auto ringField = std::find_if(fields.begin(), fields.end(), [](const AudioSaveField& f) { return f.tag == 0xF80; });
    ASSERT_NE(ringField, fields.end());
    ASSERT_EQ(storedElementSize(*ringField), 65536u);
    ASSERT_EQ(ringField->count, 1u);

    // Two buffers of their own alignment, so the two units' ring starts differ whatever the unit's size.
    alignas(64) static uint8_t sourceMemory[sizeof(AudioUnit) + 64];
    alignas(64) static uint8_t targetMemory[sizeof(AudioUnit) + 64];
    AudioUnit* source = new (sourceMemory + 8) AudioUnit();
    AudioUnit* target = new (targetMemory + 16) AudioUnit();
    source->bindPointers();
    target->bindPointers();
    ASSERT_NE(source->dsp.ring - source->dsp.ringStorage, target->dsp.ring - target->dsp.ringStorage);
    for (uint32_t i = 0; i < SoundDSP::kRingSamples; ++i) source->dsp.ring[i] = static_cast<int16_t>(i * 3 - 7000);

    std::vector<uint8_t> saved(65536);
    saveElement(*source, *ringField, 0, saved.data());
    loadElement(*target, *ringField, 0, saved.data());
    EXPECT_EQ(0, std::memcmp(target->dsp.ring, source->dsp.ring, 65536));
    EXPECT_EQ(0, std::memcmp(saved.data(), source->dsp.ring, 65536));

    AudioUnit* unbound = new (sourceMemory + 8) AudioUnit();
    saveElement(*unbound, *ringField, 0, saved.data());
    EXPECT_TRUE(std::all_of(saved.begin(), saved.end(), [](uint8_t b) { return b == 0; }));
    loadElement(*unbound, *ringField, 0, saved.data());
    EXPECT_EQ(unbound->dsp.ring, nullptr);
}

}  // namespace
}  // namespace KMRD
