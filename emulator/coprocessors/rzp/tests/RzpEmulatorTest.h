#pragma once
// The rzpcompute cartridge (chip kind 12) in the emulator object, for the tests of saves: the image
// as start-up reads it, its load, and the loads of both save formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/Emulator.h"

namespace KMRD::test {

class RzpEmulatorTest : public ::testing::Test {
protected:
    struct SaveFormat {
        const char* what;
        std::function<bool()> load;
    };

    void SetUp() override {
        AudioOutput::s_noAudio = 1;
        std::ifstream file(RZPCOMPUTE_IMAGE, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        ASSERT_FALSE(image.empty());
        length = uint32_t(image.size());
        image.resize(std::max<size_t>(image.size(), 8u << 20), 0);  // as start-up reads it
    }
    void TearDown() override { emu.Unload(); }

    void load() {
        emu.Unload();
        ::testing::internal::CaptureStdout();
        const int32_t status = emu.Load(image.data(), length, nullptr);
        const std::string output = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0) << output;
    }
    System& sys() { return *KMRDEmuCore::s_system; }

    // A QuickSave and a StateSaver stream, each loaded whole into the emulator object.
    std::vector<SaveFormat> formats(const std::vector<uint8_t>& quickSave, const std::vector<uint8_t>& stateSaver) {
        return {
            {"QuickSave",
             [this, &quickSave] {
                 return emu.LoadData(1, quickSave.data(), uint32_t(quickSave.size()), 0, nullptr) == quickSave.size();
             }},
            {"StateSaver",
             [this, &stateSaver] { return emu.LoadStateSaverData(stateSaver.data(), uint32_t(stateSaver.size()), 0); }},
        };
    }

    std::vector<uint8_t> image;
    uint32_t length = 0;
    KMRDEmu emu;
};

}  // namespace KMRD::test
