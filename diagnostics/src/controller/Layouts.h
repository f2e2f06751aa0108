#pragma once
// What the controller test shows of a pad: layout entries, each a label and the buttons that must all be
// held at once for it to count, in the order every layout uses; and the two layouts, one per board type.
#include <SDL.h>
#include <cstdint>

namespace zund::diag {

inline constexpr int kMaxCombinationButtons = 2;
inline constexpr int kMaxLayoutEntries = 17;

struct ButtonCombination {
    int count = 0;
    SDL_GameControllerButton buttons[kMaxCombinationButtons] = {};
};

struct LayoutEntry {
    ButtonCombination combination;
    const char* label = nullptr;
};

struct Layout {
    const char* name = nullptr;
    int entryCount = 0;
    // Rows of kLayoutEntries, in table order.
    uint8_t rows[kMaxLayoutEntries] = {};

    const LayoutEntry& entry(int k) const;
};

extern const LayoutEntry kLayoutEntries[kMaxLayoutEntries];
// The 8-bit console's pad: the d-pad, a, b, select and start.
extern const Layout kVrqLayout;
// Every entry, home last.
extern const Layout kProClassicLayout;

} // namespace zund::diag
