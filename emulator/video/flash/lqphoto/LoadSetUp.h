#pragma once
// The -fp 1 set-up of a title's load: the flicker analysis settings, cleared RGB565 pictures and the
// work RAM the title rules watch.

#include <cstdint>

namespace lqphoto {

void setUpForTitle(uint16_t title, const uint8_t* workRam);

} // namespace lqphoto
