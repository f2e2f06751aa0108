#pragma once
// The test menu's entries, in screen order: the factory tests, the production tests, the display modes,
// Reboot and Quit.
#include <cstdint>

#include "diagnostics/displaymode/DisplayMode.h"

namespace zund::diag {

enum class EntryAction : uint8_t {
    start,        // the program beside the menu replaces it
    displayMode,  // switch the display mode, then start a fresh menu
    reboot,
    quit,
};

struct MenuEntry {
    const char* label;
    EntryAction action;
    const char* program = nullptr;   // start: the file name in the menu's own folder
    const char* argument = nullptr;  // start: its single argument, if any
    DisplayMode mode = DisplayMode::automatic;
};

inline constexpr int32_t kMenuEntryCount = 23;
extern const MenuEntry kMenuEntries[kMenuEntryCount];

} // namespace zund::diag
