/*
 * Holds the menu's entries in screen order. MenuApp draws each label in this order, uses
 * `selected` as an index into this table, and acts on the chosen entry's action with its program,
 * argument or mode.
 */
#include "diagnostics/diagmenu/MenuEntries.h"

namespace zund::diag {

// The initializers must number exactly kMenuEntryCount; more fail to compile. Omitted fields take
// MenuEntry's defaults, so Reboot and Quit carry no program and mode automatic. The tests address
// entries by index and repeat the labels, so a reordering must be made there too. For example,
// index 11 starts padprobe with the single argument "1", while index 10 starts it with none.
constexpr MenuEntry kMenuEntries[kMenuEntryCount] = {
    {"HALLVEX - Set", EntryAction::start, "hallvex-ftm-set-test"},
    {"HALLVEX - QR Display", EntryAction::start, "hallvex-ftm-qr-display"},
    {"HALLVEX - MB", EntryAction::start, "hallvex-ftm-mb-test"},
    {"HALLVEX - Highload", EntryAction::start, "hallvex-ftm-high-loading-test"},
    {"HALLVEX - Controller TRQ", EntryAction::start, "hallvex-ftm-controller-trq"},
    {"HALLVEX - Controller ORBX/KMRD", EntryAction::start, "hallvex-ftm-controller-orbx-kmrd"},
    {"HALLVEX - Detect - Key - Test", EntryAction::start, "hallvex-ftm-detect-key-test"},
    {"ZUND - Graphics", EntryAction::start, "gfxprobe"},
    {"ZUND - Stress", EntryAction::start, "stressprobe"},
    {"ZUND - Audio", EntryAction::start, "audioprobe"},
    {"ZUND - Controller", EntryAction::start, "padprobe"},
    {"ZUND - Controller (Background stress)", EntryAction::start, "padprobe", "1"},
    {"ZUND - Keyboard", EntryAction::start, "keyprobe"},
    {"ZUND - Input Lag - SDL", EntryAction::start, "lagprobe"},
    {"ZUND - Input Lag - EGL", EntryAction::start, "lagprobe-gl"},
    {"ZUND - Input Lag - fbdev", EntryAction::start, "lagprobe-fb"},
    {"ZUND - automatic resolution mode", EntryAction::displayMode, nullptr, nullptr, DisplayMode::automatic},
    {"ZUND - 720p mode", EntryAction::displayMode, nullptr, nullptr, DisplayMode::mode720p},
    {"ZUND - 480p mode", EntryAction::displayMode, nullptr, nullptr, DisplayMode::mode480p},
    {"ZUND - 720p mode downscaled to 480p", EntryAction::displayMode, nullptr, nullptr,
     DisplayMode::mode720pDownscaledTo480p},
    {"ZUND - 480p mode upscaled to 720p", EntryAction::displayMode, nullptr, nullptr,
     DisplayMode::mode480pUpscaledTo720p},
    {"Reboot", EntryAction::reboot},
    {"Quit", EntryAction::quit},
};

} // namespace zund::diag
