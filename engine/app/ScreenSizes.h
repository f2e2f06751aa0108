#pragma once

#include <cstdint>

namespace dwen::gfx {

enum ScreenId : std::int32_t { SCREEN_ID_0 = 0, SCREEN_ID_1 = 1, SCREEN_RENDER_TARGET = 2 };

struct ScreenSizeEntry {
    std::int32_t reserved;
    std::int32_t width;
    std::int32_t height;
};

struct ScreenSize {
    std::int32_t width;
    std::int32_t height;
};

// The sizes scripts and cameras see, by screen id. Neither the size options nor window resizes change it.
struct ScreenSizeTable {
    const ScreenSizeEntry* entries = nullptr;
    std::int32_t count = 0;
};
extern ScreenSizeTable s_screenSizes;

void registerScreenSizes(const ScreenSizeEntry* entries, std::int32_t count);
// {0, 0} for an id that is negative or not below the table's count.
ScreenSize getScreenSize(std::int32_t screenId);

} // namespace dwen::gfx
