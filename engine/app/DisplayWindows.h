#pragma once

#include "base/Result.h"
#include "engine/app/Screen.h"

#include <cstdint>
#include <vector>

namespace dwen {

namespace gfx {
class Renderer;
}

inline constexpr zund::Result kResultDisplayUnavailable = 0x80640001;
// Gap between neighbouring screens in a window, in pixels.
inline constexpr std::int32_t kScreenGap = 5;
inline constexpr std::int32_t kScreensPerRow = 2;

struct ScreenLayout {
    std::vector<gfx::Screen> screens; // x, y, width, height of each description
    std::int32_t extentWidth = 0;
    std::int32_t extentHeight = 0;
    SDL_Window* window = nullptr; // the last description's window
};

// Places the screens two to a row, kScreenGap apart, all on one display.
ScreenLayout LayoutScreens(std::int32_t count, const gfx::ScreenConfig* descriptions);

// Creates the window (unless a description brings one) and the GLES2 context, makes the screen records and
// registers their window listeners. 0x80640001 when the window or the context cannot be made; whatever
// was made is released again. On success the context is current on the calling thread.
zund::Result CreateDisplayWindows(gfx::Renderer& renderer, std::int32_t count,
                                  const gfx::ScreenConfig* descriptions);

} // namespace dwen
