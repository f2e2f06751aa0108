#pragma once
// The master control context of tamsel-mcp.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mcp/ChildProcess.h"

#include "mcp/ErrorCode.h"
#include "mcp/Locale.h"
#include "mcp/Settings.h"

namespace zund::tamsel {

struct McpPlatform;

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

    // --- The state machine's part of the context ---

    // The whole life of tamsel-mcp after start-up: builds the context from the settings and runs the
    // state machine until the console is shut down. The first form uses the console's devices and steps.
    static void run(Settings movedSettings);
    static void run(Settings movedSettings, McpPlatform& platform);

    int32_t state = 0;
    int32_t result = 1;                         // result of the last step
    bool systemRunning = false;                 // chooses the state-file reason
    bool displayReady = false;                  // the halt state shows its image only when set
    process::Child menuChild;                   // the menu, the production test menu or nothing
    process::Child gameChild;                   // the running game, if any
    int32_t returnCode = 0;                     // TITLE_RETURN_CODE of the menu data file
    std::string lastShutdownReason = "unknown"; // from the state file
    bool dimmed = false;                        // dimmed by the state machine
    bool autoShutdownTriggered = false;         // the auto-shutdown deadline caused the shutdown
    bool superPlayRunning = false;              // the game child is a super-play demo
    bool superPlayInterrupted = false;          // user input ended the demo

    // The last command read from the command file; title_id also holds the focus title of the state file.
    std::string command, title_id, display_mode, raw_options, save_suspendpoint_filename,
        load_suspendpoint_filename, sram_filename, keyinput_filename, load_time_filename, save_time_filename,
        screenshot_filename, rollback_mode, load_rollbackdata_path, save_rollbackdata_path, decorative_filename;

    // The title database: ids in listing order; entry text, command and working directory per usable title.
    std::vector<std::string> titleIds;
    std::unordered_map<std::string, std::string> titleEntries, titleExec, titlePath;
};

// The system clock in nanoseconds since its epoch, the time base of the deadlines.
int64_t systemClockNanoseconds();

} // namespace zund::tamsel
