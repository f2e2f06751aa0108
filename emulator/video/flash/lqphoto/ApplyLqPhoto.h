#pragma once
// The -fp 1 present step: the picture into the working picture, the title's hook chooses an effect,
// the effect writes the output picture, and the output comes back in the emulator's picture layout.

#include <cstdint>

class Emu;

namespace lqphoto {

struct LqPhotoBuffers {
    uint32_t* working;  // A: 512 x 512 words; also holds the returned picture
    uint32_t* output;   // B: 512 x 512 words, kept from frame to frame
};

// picture: rows of 256 x widthFactor pixels, bytes R, G, B, A; lines rows. emu: its
// ApplyFlashingFilter chooses the effect and its GetScreenSize sets the region height (without an
// emulator object the region keeps 448 rows and no effect is chosen). Returns the filtered picture
// in the same layout, inside buffers.working, valid until the next call.
uint8_t* ApplyLqPhoto(const uint8_t* picture, int32_t widthFactor, int32_t lines, const LqPhotoBuffers& buffers,
                      Emu* emu);

} // namespace lqphoto
