// Start-up step 3: the 50 options in usage order. Each value is applied as its option is declared,
// so later declarations see earlier values.
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/ArgumentTable.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/input/InputLog.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/Startup.h"
#include "emulator/video/SdlDisplay.h"

namespace {

// Returned by declareOptions when an option's value is refused; no option after the refused one
// gets declared.
constexpr int32_t kStatusRefusedOption = -15;
// The highest file number findRecordResumePath tries; past it the search gives up and sets the
// current number to 0.
constexpr int32_t kRecordSearchLimit = 4999;
// A play-time file holds one decimal number; anything near this size is not one.
constexpr long kMaximumPlayTimeBytes = 1024 * 1024;

// "1.5" gives 1.5, "1:30" gives 90: up to three numbers, each ':' multiplying what came before by 60.
float parseBoostFactor(const char* text) {
    // Adds each number read and, on a ':' after it, scales the running total by 60, so "1:2:3"
    // gives (1 x 60 + 2) x 60 + 3 = 3723.
    float factor = 0.0f;
    for (int step = 0; step < 3; ++step) {
        char* end = nullptr;
        factor += std::strtof(text, &end);
        // Text fully consumed: the total so far is the result.
        if (*end == 0) break;
        // Any other character after a number marks the whole parse as a bad argument, yet the
        // total read up to there is still returned and applied.
        if (*end != ':') {
            logMessage("Number expected after %s\n", "-boost-fx");
            g_arguments.parseStatus = kStatusBadArgument;
            break;
        }
        factor *= 60.0f;
        text = end + 1;
    }
    return factor;
}

// True when stat succeeds on the path, whatever kind of entry it names.
bool fileExists(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// -record-next without a resume path: the last ".break" of the first run of consecutive numbers after
// the current one (trying "%02d" names while nothing was found), whose number becomes current.
void findRecordResumePath() {
    InputLog& log = g_inputLog;
    bool found = false;
    // Tries each number after the current one. For example, with current number 3 and files 004
    // and 005 present but not 006, resumePath ends as the 005 path and the current number becomes
    // 5.
    for (int32_t n = log.fileNumber;;) {
        // Passing the limit sets the current number to 0, even if a file was already found and
        // stored as resumePath.
        if (n > kRecordSearchLimit) {
            log.fileNumber = 0;
            return;
        }
        ++n;
        const std::string path = log.MakeNumberedPath(n, 's');
        if (fileExists(path)) {
            g_settings.resumePath = path;
            found = true;
        } else if (found) {
            log.fileNumber = n - 1;
            return;
        } else if (n <= 99) {
            // The format is swapped for the retry and stays "%02d" if that file exists, so the
            // numbers after it are also tried in two-digit form; otherwise the saved format is put
            // back.
            const std::string format = log.numberFormat;
            log.numberFormat = "%02d";
            const std::string shortPath = log.MakeNumberedPath(n, 's');
            if (fileExists(shortPath)) {
                g_settings.resumePath = shortPath;
                found = true;
            } else {
                log.numberFormat = format;
            }
        }
    }
}

// Sets playTimeSeconds from the leading unsigned decimal number in the file; a missing, unreadable
// or oversized file is logged and leaves the value unchanged.
void loadPlayTime(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    std::string text;
    bool complete = false;
    if (file != nullptr) {
        logMessage("Loading %s %s\n", "Play Time file", path.c_str());
        long size = -1;
        // The size comes from seeking to the end; a failed seek keeps -1, and a failed ftell also
        // gives -1, which the next check refuses.
        if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
        if (size >= 0 && size <= kMaximumPlayTimeBytes && std::fseek(file, 0, SEEK_SET) == 0) {
            text.resize(size_t(size));
            // Only a read of every byte counts as complete; a short read is handled like a missing
            // file.
            complete = std::fread(text.data(), 1, text.size(), file) == text.size();
        }
        std::fclose(file);
    }
    if (!complete) {
        logMessage("Couldn't load %s %s\n", "Play Time file", path.c_str());
        return;
    }
    unsigned seconds = 0;
    // Text that does not start with a number, after any leading whitespace, leaves playTimeSeconds
    // as it was and logs nothing.
    if (std::sscanf(text.c_str(), "%u", &seconds) == 1) g_settings.playTimeSeconds = seconds;
}

} // namespace

// Returns 0, or kStatusRefusedOption as soon as -rollback-mode or --enable-sram-file-hash is
// refused. -help only sets parseStatus and does not stop the declarations after it.
int32_t declareOptions() {
    EmulatorSettings& settings = g_settings;
    SdlDisplay& display = g_gamescreen;
    InputLog& log = g_inputLog;

    optionFlag("--version", "Show version then exit");
    optionString("-output-dir", &settings.outputDirectory, "DIRECTORY", "Specify where output files are written");
    if (optionFlag("-help", "Display this help screen")) g_arguments.parseStatus = kStatusHelp;

    std::optional<std::string> value;
    // -re derives both paths from one numbered name. For example, "07" sets the format to "%02d"
    // and the number to 7, giving "07.break" to resume and "07.inputs" to replay.
    if (optionString("-re", &value, "07", "Resume state and play all .inputs in turn.")) {
        settings.playAllInTurn = true;
        splitNumberedPath(*value, NumberFormat::Replace);
        settings.resumePath = log.MakeCurrentNumberedPath('s');
        settings.replayPath = log.MakeCurrentNumberedPath('i');
    }
    // The shared optional is emptied before each reuse, so it holds only the next option's value.
    value.reset();
    // -resume is declared after -re, so it replaces the resume path -re built and reads the
    // numbering again from the given name.
    if (optionString("-resume", &value, "FILENAME.break", "Load an emulator state snapshot from specified file")) {
        settings.resumePath = value;
        splitNumberedPath(*value, NumberFormat::Replace);
    }
    value.reset();
    if (optionString("-replay", &value, "FILENAME.inputs", "Process recorded user inputs in the specified file")) {
        settings.replayPath = value;
        splitNumberedPath(*value, NumberFormat::Replace);
    }
    // With -replay-all the numbering comes from the replay path, or else from the resume path, and
    // a replay path is built from the current number when none was given. Without it, a replay
    // path only sets the current number and keeps the format.
    bool replayAll = false;
    if (optionBool("-replay-all", &replayAll, "Continue processing all .input files in sequential order")) {
        log.replayAll = true;
        if (settings.replayPath)
            splitNumberedPath(*settings.replayPath, NumberFormat::Replace);
        else if (settings.resumePath)
            splitNumberedPath(*settings.resumePath, NumberFormat::Replace);
        if (!settings.replayPath) settings.replayPath = log.MakeCurrentNumberedPath('i');
    } else if (settings.replayPath) {
        splitNumberedPath(*settings.replayPath, NumberFormat::Keep);
    }

    uint32_t rollbackMode = 0;
    if (optionUnsigned("-rollback-mode", &rollbackMode, "MODE", "Start in rollback mode (0=Idle 1=Record 2=Replay)")) {
        // Only 0, 1 and 2 are accepted; any other value ends the declarations here with an error
        // status.
        if (rollbackMode > 2) {
            logMessage("-rollback-mode: invalid value %u\n", rollbackMode);
            return kStatusRefusedOption;
        }
    }
    // Stored even when the option is absent, which leaves 0.
    settings.rollbackMode = rollbackMode;
    optionUnsigned("-rollback-snapshot-period", &settings.rollbackSnapshotPeriod, "FRAMES",
                   "Save a rollback snapshot every N frames (60 for 1 second)");
    optionString("-rollback-input-dir", &settings.rollbackInputDirectory, "DIRECTORY",
                 "Specify where rollback files are read from");
    optionString("-rollback-output-dir", &settings.rollbackOutputDirectory, "DIRECTORY",
                 "Specify where rollback files are written");
    optionBool("-rollback-discard-data", &settings.rollbackDiscardData,
               "Discard input rollback data when starting recording instead of appending to it");

    int32_t seconds = 0;
    // -during counts guest seconds at 60 frames each, so -during 5 gives 300 frames.
    // -during-frames is declared next and overrides it when both are given.
    if (optionInt("-during", &seconds, "SECONDS", "Exit after given guest seconds elapsed"))
        settings.duringFrames = seconds * 60;
    optionInt("-during-frames", &settings.duringFrames, "FRAMES", "Exit after given guest ticks");
    optionString("--save-screenshot-on-quit", &settings.screenshotPath, "PATH", "Save host screenshot before exiting");

    AudioOutput& output = AudioOutput::s_output;
    // The given percentage is clamped to 0..100: 150 becomes 100 and -5 becomes 0.
    if (optionInt("--volume", &output.volumePercent, "PERCENT", "Set the master volume"))
        output.volumePercent = output.volumePercent < 0 ? 0 : (output.volumePercent > 100 ? 100 : output.volumePercent);
    bool noAudio = false;
    if (optionBool("-no-audio", &noAudio, "Do not open nor output audio")) AudioOutput::s_noAudio = 1;
    value.reset();
    // The parsed factor goes straight into the load settings' graphics clock factor, so "1:30"
    // sets 90.
    if (optionString("-boost-fx", &value, "FACTOR", "Multiply Tervex clock speed"))
        KMRD::System::s_load.graphicsClockFactor = parseBoostFactor(value->c_str());

    // Either switch marks lowLatency as explicitly chosen; when both are given, -lowlatency is
    // applied later and its value stands.
    if (optionFlag("-no-lowlatency", "Render in a separate thread, to accommodate \"slow\" titles.")) {
        display.lowLatency = false;
        display.lowLatencyExplicit = true;
    }
    if (optionBool("-lowlatency", &display.lowLatency, "Render on the main thread to reduce input latency."))
        display.lowLatencyExplicit = true;
    if (optionFlag("-no-cpurender", "Use the old GPU code for rendering")) display.cpuRender = false;
    optionBool("-cpurender", &display.cpuRender, "Use the CPU for rendering");
    optionInt("-filter", &display.filter, "INTEGER",
              "Activate a post-process graphics filter (0=None 1=OpenGL 2=Scanlines 3=CRT)");
    // The default magnification follows the filter just read: a filter above 1 gives 1, otherwise
    // 0 (for example, -filter 3 gives 1). -magfilter below overrides it.
    display.magFilter = display.filter > 1 ? 1 : 0;
    optionInt("-magfilter", &display.magFilter, "INTEGER",
              "Specifies the magnification filter (0=Nearest 1=Linear 2=HorizontalLinear 3=AntiAliasedNearest). "
              "The default is nearest with -filter 1 and linear with -filter 2 or -filter 3.");
    optionInt("--wait-transition-fd", &display.waitTransitionFd, "EVENTFD",
              "Specifies the event fd to read before drawing the first frame.");
    optionInt("--start-transition-fd", &display.startTransitionFd, "EVENTFD",
              "Specifies the event fd write to when starting the exit to menu transition.");
    optionInt("--finish-transition-fd", &display.finishTransitionFd, "EVENTFD",
              "Specifies the event fd to write when the exit to menu transition is finished.");
    optionString("--transition-to-menu-sprite", &display.transitionSpritePath, "FILENAME",
                 "Specifies the menu transition sprite sheet to use.");
    optionBool("--transition-to-menu-at-exit", &settings.transitionToMenuAtExit,
               "Plays the transition animation when exiting.");
    optionBool("--transition-from-menu", &display.transitionFromMenu, "Plays the transition animation before starting.");
    optionInt("-fp", &display.flashFilterMode, "INTEGER",
              "Activate Flash/Patterns compensation filter (0=None, 1=LqPhoto 2-5=Tarzic:Additive,Blend,MonoAdditive "
              "100=auto)");
    optionBool("-glFinish", &display.glFinishAfterSwap,
               "Graphics option to reduces latency on mali400, but may degrade framerate");
    // -no-glFinish is declared after -glFinish, so it wins when both are given.
    if (optionFlag("-no-glFinish", "Opposite of the above option, which became default as of 1.9.1201"))
        display.glFinishAfterSwap = false;
    optionBool("-render-soft", &display.renderSoft, "Use SDL software renderer.");
    optionBool("-show-minimized", &display.showMinimized, "Create window in background");
    optionString("--use-decorative-frame", &display.decorativeFramePath, "PATH",
                 "Show a decorative frame using the given file, minus the extension");
    optionBool("--decorative-frame-hue", &display.tintHue,
               "Automatically tint the decorative frame, using the game's output");
    optionBool("--decorative-frame-saturation", &display.tintSaturation,
               "Automatically desaturate decorative frame, using the game's output");
    optionBool("--decorative-frame-luminosity", &display.tintLuminosity,
               "Automatically change the decorative frame's luminosity, using the game's output");
    optionBool("--pixel-perfect", &display.pixelPerfect, "Render the screen using square pixels");
    optionString("--rollback-ui", &display.rollbackUiPath, "PATH", "Load the rollback UI from this folder");
    // Restarts the log for recording and, unless -re or -resume already set a resume path,
    // searches the numbered checkpoints for the next one to resume from.
    if (optionFlag("-record-next", "Save next state snapshot and inputs on exit ")) {
        log.Begin();
        if (!settings.resumePath) findRecordResumePath();
    }
    optionString("--save-on-quit", &settings.saveOnQuit, "FILENAME", "Save state snapshot on exit in given filename");
    optionBool("-use-state-saver", &settings.useStateSaver, "Use StateSaver instead of QuickSave");
    optionString("--sram-file", &settings.sramFile, "FILENAME.vxrom", "Path to save the SRAM to when it's modified");
    optionBool("-exit-on-sram-file-load-error", &settings.exitOnSramFileLoadError,
               "Exit if loading the SRAM file (--sram-file) failed");
    // Needs an SRAM file, a save-on-quit file or a nonzero rollback mode, all declared above;
    // without any of them start-up is refused.
    if (optionBool("--enable-sram-file-hash", &settings.enableSramFileHash,
                   "Output a .hash file for SRAM files (standalone and save state)") &&
        !settings.sramFile && !settings.saveOnQuit && settings.rollbackMode == 0) {
        logMessage("--enable-sram-file-hash: cannot be used without --sram-file, --save-on-quit or -rollback-mode\n");
        return kStatusRefusedOption;
    }
    // The play time is loaded at once, while the options are still being declared.
    if (optionString("--load-time-path", &settings.loadTimePath, "FILENAME.vxrom", "Path to load the playtime"))
        loadPlayTime(*settings.loadTimePath);
    optionString("--save-time-path", &settings.saveTimePath, "FILENAME.vxrom", "Path to save the playtime");
    optionString("-rom", &settings.romPath, "FILENAME.vxrom", "The game to emulate");
    // Every option was declared and none was refused.
    return 0;
}
