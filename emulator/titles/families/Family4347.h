#pragma once
// Family 4347 (titles 4347 and 4348): two game timers watched at their sites; a timer site reached
// while either timer still runs starts a countdown of the stronger flash filter, which the flash
// compensation reads and counts down.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// 24-bit instruction addresses (23-bit triggers).
inline uint32_t addr4347_timerASite;      // LDA #
inline uint32_t addr4347_timerBSite;      // LDA #
inline uint32_t addr4347_timerASiteCall;  // JSR abs
inline uint32_t addr4347_timerBSiteCall;  // JSR abs
inline uint32_t addr4347_timerTick;       // JSR abs
inline uint32_t addr4347_storeSite;       // STA long

// Each timer one less, kept within 0-60.
void n4347_TickTimers(CPU& cpu);

}  // namespace KMRD::titles
