// A fixture cartridge loaded into the emulator without sound and run for a number of frames, for the
// benchmarks of the machine-state formats. `path` is taken from the program's folder; the image stays in
// `image` while the machine runs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"

inline bool loadFixtureMachine(std::vector<uint8_t>& image, const char* path, int frames) {
    std::ifstream file(zund::besideProgram(path), std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    const uint32_t length = uint32_t(image.size());
    image.resize(std::max<size_t>(image.size(), 8 * 1024 * 1024), 0);
    AudioOutput::s_noAudio = 1;
    g_settings.sramFile.reset();
    if (length == 0 || g_kmrdEmu.Load(image.data(), length, nullptr) != 0) return false;
    for (int frame = 0; frame < frames; ++frame) emulateOneFrame();
    return true;
}
