/*
 * DemoRun loads a cartridge image into the emulator object, runs frames while draining the sound
 * DSP's ring into its `sound` vector of interleaved left and right samples, and reads back the
 * screen and work RAM words. The free functions turn those results into numbers tests can compare:
 * colours with an 0xFF alpha matching Picture's pixels, 64-bit FNV-1a hashes of pictures and
 * sound, PNG and WAV files for inspection, and measures of the left channel indexed by frame.
 * runFrames and workRamWord read through the global KMRDEmuCore::s_system, so they rely on the
 * machine that Load set up.
 */
#include "tools/sample-game/tests/DemoCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stb_image_write.h>

#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/System.h"

namespace demo_test {

DemoRun::DemoRun(const char* imagePath, KMRD_controller* controller) {
    std::ifstream file(imagePath, std::ios::binary);
    image_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    const size_t length = image_.size();
    // An empty or unreadable file returns here, before Load.
    if (length == 0) return;
    // Pads the buffer with zeros to at least 8 MiB, but Load is told only the file's own length.
    image_.resize(std::max<size_t>(length, 8 * 1024 * 1024), 0);  // as start-up reads it
    // Set before Load; the sound the tests check is collected from the DSP ring in runFrames.
    AudioOutput::s_noAudio = 1;
    status_ = emu_.Load(image_.data(), uint32_t(length), controller);
}

DemoRun::~DemoRun() {
    // Unload only pairs with a Load that returned 0.
    if (status_ == 0) emu_.Unload();
}

void DemoRun::runFrames(int count) {
    for (int frame = 0; frame < count; ++frame) {
        emu_.RunFrame();
        KMRD::SoundDSP& dsp = KMRDEmuCore::s_system->audio.dsp;
        // After each frame, copies every sample between the ring's read and write indices,
        // wrapping with kRingMask, then stores the read index so the next frame carries on from
        // there.
        uint32_t read = dsp.loadRingRead();
        const uint32_t write = dsp.loadRingWrite();
        for (; read != write; read = (read + 1) & KMRD::SoundDSP::kRingMask) sound.push_back(dsp.ring[read]);
        dsp.storeRingRead(uint16_t(read));
    }
}

Picture DemoRun::picture() {
    Picture picture;
    int32_t width = 0, height = 0;
    emu_.GetScreenSize(&width, &height);
    picture.width = width;
    picture.height = height;
    // Room for 480 rows while GetFrame fills it, then cut to the reported height.
    picture.pixels.assign(size_t(width) * 480, 0);
    emu_.GetFrame(picture.pixels.data());
    picture.pixels.resize(size_t(width) * size_t(height));
    // Alpha is forced to 0xFF so pixels compare equal to exportedColour's values.
    for (uint32_t& pixel : picture.pixels) pixel |= 0xFF000000u;
    return picture;
}

uint16_t DemoRun::workRamWord(uint32_t address) const {
    const KMRD::System& sys = *KMRDEmuCore::s_system;
    return uint16_t(sys.workRam[address] | sys.workRam[address + 1] << 8);
}

uint32_t exportedColour(uint16_t colour) {
    // Scales each 5-bit channel to 0 to 255 with rounding: 13 gives 107, 18 gives 148, 31 gives
    // 255.
    const auto channel = [](int c) { return uint32_t(std::lround(c * 255.0 / 31.0)); };
    // Bits 10 to 14 land in bits 16 to 23 and bits 0 to 4 in bits 0 to 7.
    return 0xFF000000u | channel(colour >> 10 & 31) << 16 | channel(colour >> 5 & 31) << 8 | channel(colour & 31);
}

uint64_t pictureHash(const Picture& picture) {
    // 64-bit FNV-1a over the pixels' bytes in memory order.
    uint64_t hash = 0xCBF29CE484222325ull;
    const auto* bytes = reinterpret_cast<const uint8_t*>(picture.pixels.data());
    for (size_t i = 0; i < picture.pixels.size() * 4; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::string writePng(const Picture& picture, const std::string& name) {
    std::filesystem::create_directories(DEMO_PICTURE_DIR);
    const std::string path = std::string(DEMO_PICTURE_DIR) + "/" + name + ".png";
    // Returns the path on success and an empty string if the PNG could not be written.
    return stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.pixels.data(), picture.width * 4)
               ? path
               : std::string();
}

std::string writeWav(const std::vector<int16_t>& stereo, const std::string& name) {
    std::filesystem::create_directories("test-output");
    const std::string path = "test-output/" + name + ".wav";
    std::ofstream file(path, std::ios::binary);
    auto put = [&](uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b) file.put(char(value >> (8 * b)));
    };
    const uint32_t dataBytes = uint32_t(stereo.size() * 2);
    file.write("RIFF", 4);
    // The RIFF size counts the 36 header bytes after it plus the data, two bytes per sample.
    put(36 + dataBytes, 4);
    file.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);              // PCM
    put(2, 2);              // stereo
    // 32000 Hz, 128000 bytes a second, 4-byte frames of two 16-bit samples.
    put(32000, 4);
    put(32000 * 4, 4);
    put(4, 2);
    put(16, 2);
    file.write("data", 4);
    put(dataBytes, 4);
    for (int16_t s : stereo) put(uint16_t(s), 2);
    // The stream is checked once after every write: the path, or an empty string on any failure.
    return file ? path : std::string();
}

uint64_t soundHash(const std::vector<int16_t>& stereo) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int16_t sample : stereo) {
        for (int b = 0; b < 2; ++b) {
            // Low byte first, so the hash does not depend on the host's byte order.
            hash ^= uint8_t(uint16_t(sample) >> (8 * b));
            hash *= 0x100000001B3ull;
        }
    }
    return hash;
}

double tonePower(const std::vector<int16_t>& stereo, size_t from, size_t to, double hz) {
    // A Goertzel filter at hz for a 32000 Hz rate, run on the left samples only (even indices).
    const double coefficient = 2 * std::cos(2 * M_PI * hz / 32000.0);
    double previous = 0, beforePrevious = 0;
    size_t count = 0;
    // Stops at to or at the end of the sound, whichever comes first.
    for (size_t f = from; f < to && 2 * f < stereo.size(); ++f, ++count) {
        const double current = stereo[2 * f] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // An empty range gives 0 rather than dividing by zero.
    if (count == 0) return 0;
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // Dividing by the frame count lets windows of different lengths compare.
    return power / double(count);
}

int peakLeft(const std::vector<int16_t>& stereo, size_t from, size_t to) {
    int peak = 0;
    // Left channel only; an empty range gives 0.
    for (size_t f = from; f < to && 2 * f < stereo.size(); ++f) peak = std::max(peak, std::abs(int(stereo[2 * f])));
    return peak;
}

size_t firstSound(const std::vector<int16_t>& stereo) {
    // Returns a frame index, not a sample index; if every left sample is 0 it is one past the last
    // frame.
    size_t f = 0;
    while (2 * f < stereo.size() && stereo[2 * f] == 0) ++f;
    return f;
}

} // namespace demo_test
