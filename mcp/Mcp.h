#pragma once
// The master control context of tamsel-mcp.
#include <cstdint>
#include <string>

#include "mcp/ErrorCode.h"
#include "mcp/Locale.h"
#include "mcp/Settings.h"

namespace zund::tamsel {

class Mcp {
public:
    explicit Mcp(Settings movedSettings) : settings(std::move(movedSettings)) {}

    Settings settings;
    Locale locale;                    // the language of the menu
    int64_t autoShutdownDelay = 0;    // seconds; 0 or less switches the timer off
    int64_t dimmingDelay = 0;         // seconds; 0 or less switches the timer off
    int64_t autoShutdownDeadline = 0; // ns of the system clock since its epoch
    int64_t dimmingDeadline = 0;      // ns of the system clock since its epoch
    std::string errorImage;           // image of the error screen

    // Picks up the current locale (default file, user file, --language), the user's delay files and the
    // localized splash and error images. LanguageFileUnusable, with nothing changed, when the default
    // language file gives no language and territory.
    Result<void> checkSettings();

    // True only when the user file was read and gave a new delay; the deadline is then re-armed.
    // Without a readable user file the default comes back (deadline re-armed) and the result is false.
    bool reloadAutoShutdownDelay();
    bool reloadDimmingDelay();
};

// The system clock in nanoseconds since its epoch, the time base of the deadlines.
int64_t systemClockNanoseconds();

} // namespace zund::tamsel
