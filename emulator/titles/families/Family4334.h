#pragma once
// Family 4334 (one title): a 24-word video-RAM block and a 320-byte work-RAM block swapped for our
// versions and the video-RAM block put back, a brightness value lowered, and on three known palettes
// two work-RAM bytes and A set.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// Game data of ours (emulator/titles/data/).
extern const std::array<uint8_t, 320> family4334RamReference;    // work RAM $75C0-$76FF as the game has it
extern const std::array<uint8_t, 320> family4334RamReplacement;
extern const std::array<uint16_t, 24> family4334VramBlock;       // video RAM from word $3A00, the game's
extern const std::array<uint16_t, 24> family4334VramReplacement;
// The reference palettes: colours 20-23 then 48-95; 16-19 then 48-79; 16-127.
extern const std::array<uint16_t, 52> family4334Palette1;
extern const std::array<uint16_t, 36> family4334Palette2;
extern const std::array<uint16_t, 112> family4334Palette3;

}  // namespace KMRD::titles
