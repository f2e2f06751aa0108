#pragma once
// Loads of generated and assembled images through KMRDEmu::Load.

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/tools/VxromWriter.h"

namespace shell_test {

inline std::vector<uint8_t> readBinary(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A KMRDEmu that is unloaded at the end of each test; audio stays closed.
class LoadTest : public ::testing::Test {
protected:
    void SetUp() override { AudioOutput::s_noAudio = 1; }
    void TearDown() override { emu.Unload(); }

    int32_t load(const std::vector<uint8_t>& file) {
        image = file;
        image.resize(std::max<size_t>(file.size(), 8 * 1024 * 1024), 0);  // as start-up reads it
        testing::internal::CaptureStdout();
        const int32_t status = emu.Load(image.data(), uint32_t(file.size()), nullptr);
        output = testing::internal::GetCapturedStdout();
        return status;
    }

    KMRDEmu emu;
    std::vector<uint8_t> image;
    std::string output;
};

} // namespace shell_test
