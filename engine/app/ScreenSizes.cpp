/*
 * Holds the registered screen-size table and looks sizes up by id. The table only points at the
 * caller's entries, which must outlive it.
 */
#include "engine/app/ScreenSizes.h"

namespace dwen::gfx {

ScreenSizeTable s_screenSizes;

void registerScreenSizes(const ScreenSizeEntry* entries, std::int32_t count) {
    s_screenSizes.entries = entries;
    s_screenSizes.count = count;
}

ScreenSize getScreenSize(std::int32_t screenId) {
    if (screenId < 0 || screenId >= s_screenSizes.count) {
        return {0, 0};
    }
    return {s_screenSizes.entries[screenId].width, s_screenSizes.entries[screenId].height};
}

} // namespace dwen::gfx
