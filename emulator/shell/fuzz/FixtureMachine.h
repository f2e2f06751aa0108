#pragma once
// The machine of the state-format fuzz targets, their seed writer and the emulator's benchmarks: a
// fixture image brought up through KMRDEmu::Load with no audio device and no battery-save file.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"

namespace fixturemachine {

// An image file in a buffer of at least 8 MiB, as start-up hands images to Load.
struct FixtureImage {
    std::vector<uint8_t> bytes;
    uint32_t length = 0;  // the file's length; 0 when it could not be read

    FixtureImage() = default;
    explicit FixtureImage(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        length = uint32_t(bytes.size());
        bytes.resize(std::max<size_t>(bytes.size(), 8 * 1024 * 1024), 0);
    }
};

// Loads the image into g_kmrdEmu; false when it cannot be read or does not load.
inline bool loadFixtureMachine(FixtureImage& image) {
    AudioOutput::s_noAudio = 1;
    g_settings.sramFile.reset();
    return image.length != 0 && g_kmrdEmu.Load(image.bytes.data(), image.length, nullptr) == 0;
}

// The same for the fuzz targets: each image (a path from the program's folder) is read once per
// process, the machine loaded for every input.
inline bool loadFixtureMachine(const char* path) {
    static std::map<std::string, FixtureImage> images;
    auto found = images.find(path);
    if (found == images.end()) found = images.emplace(path, FixtureImage(zund::besideProgram(path))).first;
    return loadFixtureMachine(found->second);
}

} // namespace fixturemachine
