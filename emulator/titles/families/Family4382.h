#pragma once
// Family 4382 (title 4382): one palette entry of the game recoloured from a table of ours while a
// particular screen is up.

#include <array>
#include <cstdint>

namespace KMRD::titles {

// Game data of ours (emulator/titles/data/): the 16 colours (32 bytes) that the screen keeps at
// DBR:$7B40, and the 32 colours the entry is taken from.
extern const std::array<uint8_t, 32> family4382Reference;
extern const std::array<uint16_t, 32> family4382Colours;

}  // namespace KMRD::titles
