#pragma once
// Runs a demo cartridge through the emulator object (KMRDEmu) and measures what it shows and plays.

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/shell/Emulator.h"

namespace demo_test {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // bytes R, G, B, A
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The emulator object with one cartridge loaded; audio output stays closed, the DSP's ring is
// drained into `sound` (interleaved stereo at 32,000 frames a second) after every frame.
class DemoRun {
public:
    explicit DemoRun(const char* imagePath, KMRD_controller* controller = nullptr);
    ~DemoRun();
    DemoRun(const DemoRun&) = delete;
    DemoRun& operator=(const DemoRun&) = delete;

    int32_t status() const { return status_; }
    void runFrames(int count);
    Picture picture();
    uint16_t workRamWord(uint32_t address) const;

    std::vector<int16_t> sound;

private:
    KMRDEmu emu_;
    std::vector<uint8_t> image_;
    int32_t status_ = -1;
};

// 8-bit channels of a 15-bit colour at full brightness, as the frame export makes them.
uint32_t exportedColour(uint16_t colour);

// 64-bit FNV-1a over the picture's bytes with the alpha bytes set.
uint64_t pictureHash(const Picture& picture);

// Writes `<name>.png` into the build's picture folder; returns its path ("" on failure).
std::string writePng(const Picture& picture, const std::string& name);

// Writes the sound as test-output/<name>.wav in the working folder; returns its path.
std::string writeWav(const std::vector<int16_t>& stereo, const std::string& name);

// 64-bit FNV-1a over the samples' bytes.
uint64_t soundHash(const std::vector<int16_t>& stereo);

// Power of the left channel's frames [from, to) at `hz` (Goertzel), per frame.
double tonePower(const std::vector<int16_t>& stereo, size_t from, size_t to, double hz);

// Largest absolute left sample of frames [from, to).
int peakLeft(const std::vector<int16_t>& stereo, size_t from, size_t to);

// First frame whose left sample is not 0 (the count of frames when there is none).
size_t firstSound(const std::vector<int16_t>& stereo);

} // namespace demo_test
