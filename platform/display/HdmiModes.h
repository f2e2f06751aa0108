#pragma once
// HDMI output mode numbers of the display driver (its set-mode, get-mode and support-mode requests).

#include <cstdint>

namespace zund::platform {

constexpr std::int32_t hdmiMode720x480 = 2;
constexpr std::int32_t hdmiMode1280x720 = 5;

}  // namespace zund::platform
