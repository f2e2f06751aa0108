/*
 * Runs one frame of the filter: the emulator's picture is spread into the working picture, the
 * title's hook runs while both pictures are presented, an effect writes the output picture unless
 * the frame is skipped, and the output is sampled back into the working buffer in the caller's
 * layout. The record from state() carries the skip flag, the one-time clear and the chosen effect
 * from frame to frame.
 */
#include "emulator/video/flash/lqphoto/ApplyLqPhoto.h"

#include <algorithm>
#include <cstring>

#include "emulator/shell/Emulator.h"
#include "emulator/video/flash/lqphoto/LqPhotoEffects.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"
#include "emulator/video/flash/lqphoto/TitleRules.h"

namespace lqphoto {

namespace {

// The picture's bytes R, G, B, A and the working word (red in bits 31-24) are each other's byte reverse.
inline uint32_t toWord(const uint8_t* pixel) {
    return uint32_t(pixel[0]) << 24 | uint32_t(pixel[1]) << 16 | uint32_t(pixel[2]) << 8 | pixel[3];
}

inline void fromWord(uint32_t word, uint8_t* pixel) {
    pixel[0] = uint8_t(word >> 24);
    pixel[1] = uint8_t(word >> 16);
    pixel[2] = uint8_t(word >> 8);
    pixel[3] = uint8_t(word);
}

} // namespace

uint8_t* ApplyLqPhoto(const uint8_t* picture, int32_t widthFactor, int32_t lines, const LqPhotoBuffers& buffers,
                      Emu* emu) {
    LqPhotoState& s = state();
    // Any width factor other than 2 is treated as 256 pixels per row.
    const int32_t q = widthFactor == 2 ? 512 : 256;
    lines = std::clamp(lines, 0, kSampleLines);
    uint32_t* a = buffers.working;
    uint32_t* b = buffers.output;

    for (int32_t y = 0; y < lines; ++y) {
        uint32_t* top = a + size_t(2 * y) * kWorkWidth;
        const uint8_t* row = picture + size_t(y) * size_t(q) * 4u;
        // At 256 pixels each pixel fills a 2 x 2 block; at 512 each pixel is only doubled down
        // into the next row.
        if (q == 256) {
            for (int32_t x = 0; x < 256; ++x) {
                const uint32_t word = toWord(row + x * 4);
                top[2 * x] = top[2 * x + 1] = top[kWorkWidth + 2 * x] = top[kWorkWidth + 2 * x + 1] = word;
            }
        } else {
            for (int32_t x = 0; x < 512; ++x) top[x] = top[kWorkWidth + x] = toWord(row + x * 4);
        }
    }

    // A skipped frame keeps the previous output picture, so a pending clear waits for a frame that
    // runs an effect.
    if (s.skipFrame != 1 && s.clearOutput) {
        s.clearOutput = false;
        std::fill(b, b + size_t(kWorkWidth) * kWorkRows, kOpaqueBlack);
    }
    if (emu != nullptr) {
        setPresentedPictures(a, b);
        emu->ApplyFlashingFilter();
        setPresentedPictures(nullptr, nullptr);
    }

    if (s.skipFrame == 1) {
        s.skipFrame = 0;
    } else {
        s.width = 512;
        s.height = 448;
        s.columnStep = 2;
        s.rowStep = 2;
        s.rowSkip = 512;
        if (emu != nullptr) {
            int32_t width = 256;
            int32_t height = 224;
            emu->GetScreenSize(&width, &height);
            // A reported height of 224 gives a region of 448 rows; heights above kSampleLines are
            // capped before doubling.
            s.height = uint32_t(std::clamp(height, 0, kSampleLines)) * 2u;
        }
        runEffect(a, b);
        // Reset to kCopy, so a later frame uses it unless that frame's hook chooses again.
        s.effectType = kCopy;
    }

    // The working picture is no longer needed: the result is built in it.
    uint8_t* result = reinterpret_cast<uint8_t*>(a);
    for (int32_t y = 0; y < lines; ++y) {
        const uint32_t* source = b + size_t(2 * y) * kWorkWidth;
        for (int32_t x = 0; x < q; ++x)
            fromWord(source[size_t(x) * kWorkWidth / size_t(q)], result + (size_t(y) * size_t(q) + size_t(x)) * 4u);
    }
    return result;
}

} // namespace lqphoto
