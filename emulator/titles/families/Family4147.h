#pragma once
// Family 4147 (titles 4147-4149): the game is held in a wait loop until scan line 160.

#include <cstdint>

namespace KMRD::titles {

inline uint32_t addr4147_waitLoop;  // the TSB dp the game reaches after two bytes of polling, 23-bit form

}  // namespace KMRD::titles
