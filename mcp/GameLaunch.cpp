/*
 * Plans and starts a game child process. launch creates transition descriptors unless singleChild
 * is set and asks planGame for the words and directories. It then creates the directories and
 * calls spawn, passing the title's path, and records gameChild. planGame checks the command-file
 * paths and splits the title's Exec. It then adds the save arguments for the launch kind, the
 * shared options from buildGameOptions, and for start or resume a save-on-quit or rollback form.
 * Any failure returns 0 before gameChild is touched.
 */
#include "mcp/GameLaunch.h"

#include <cstdio>

#include "mcp/FileOperations.h"
#include "mcp/Mcp.h"
#include "mcp/MenuStart.h"

namespace zund::tamsel {
namespace {

// An unknown title id gives the shared empty string, i.e. an empty Exec and path.
const std::string& lookup(const std::unordered_map<std::string, std::string>& map, const std::string& key) {
    static const std::string empty;
    const auto found = map.find(key);
    return found == map.end() ? empty : found->second;
}

// The text before the last '/'; nothing to create for a file directly under the root.
void addDirectoryPart(std::vector<std::string>& directories, const std::string& file) {
    // For "/a/b/file" this adds "/a/b". For "/file" or a name without '/' it adds nothing.
    const size_t slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0) directories.push_back(file.substr(0, slash));
}

void add(std::vector<std::string>& arguments, const char* option, const std::string& value) {
    arguments.emplace_back(option);
    arguments.push_back(value);
}

bool pathsAccepted(const Mcp& mcp) {
    for (const std::string* path :
         {&mcp.sram_filename, &mcp.save_suspendpoint_filename, &mcp.load_suspendpoint_filename,
          &mcp.keyinput_filename, &mcp.load_time_filename, &mcp.save_time_filename, &mcp.screenshot_filename,
          &mcp.load_rollbackdata_path, &mcp.save_rollbackdata_path, &mcp.decorative_filename}) {
        // An empty path means its option is absent and is allowed. One refused path refuses the
        // whole launch.
        if (!path->empty() && !isAcceptedSavePath(*path)) return false;
    }
    return true;
}

int32_t launch(Mcp& mcp, GameLaunch kind) {
    const Settings& settings = mcp.settings;
    // errorImage is set before any step can fail, so every 0 return leaves the generic unknown
    // image in place.
    mcp.errorImage = settings.errorUnknown;
    process::TransitionEvents events;
    // With singleChild the default-constructed events are passed on. buildGameOptions then adds
    // only the descriptor options whose value is non-negative.
    if (!settings.singleChild) {
        auto created = process::TransitionEvents::create(process::WaitDescriptor::Created);
        if (!created) return 0;
        events = std::move(created.value());
    }
    const std::optional<GamePlan> plan = planGame(mcp, kind, events);
    if (!plan) return 0;
    // The directories are made in plan order. The first failure is reported and aborts before
    // spawn.
    for (const std::string& directory : plan->directories) {
        if (makeDirectories(directory) != Success) {
            std::fprintf(stderr, "tamsel-mcp: cannot create %s\n", directory.c_str());
            return 0;
        }
    }
    auto child = process::spawn(plan->arguments, lookup(mcp.titlePath, mcp.title_id),
                                settings.quietChildren ? process::ChildOutput::Quiet : process::ChildOutput::Inherited,
                                events, process::ChildSignalMask::Blocked);
    if (!child) return 0;
    mcp.gameChild = std::move(child.value());
    // Both super-play flags are set anew on every successful start, so they describe only this
    // child.
    mcp.superPlayRunning = kind == GameLaunch::SuperPlay;
    mcp.superPlayInterrupted = false;
    return 1;
}

} // namespace

bool isAcceptedSavePath(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    size_t start = 0;
    // Using <= lets the last component be checked too. For example, "/a/.." splits into "", "a"
    // and ".." and is refused, while "/a..b" passes.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

Result<std::vector<std::string>> buildGameOptions(const Mcp& mcp, const process::TransitionEvents& events) {
    std::vector<std::string> options;
    add(options, "--title-code", mcp.title_id);
    const std::string& mode = mcp.display_mode;
    // Only these three exact words pass, so e.g. "Pixel-Perfect" is rejected and planGame returns
    // nothing.
    if (mode != "keep-aspect-ratio" && mode != "pixel-perfect" && mode != "crt-filter") return DisplayModeRejected;
    add(options, "--video-mode", mode);
    if (!mcp.raw_options.empty()) {
        // The raw options are split like the title's Exec and placed after the video mode, ahead
        // of the path options.
        for (std::string& word : splitExec(mcp.raw_options)) options.push_back(std::move(word));
    }
    if (!mcp.decorative_filename.empty()) add(options, "--decorative-frame-path", mcp.decorative_filename);
    if (!mcp.load_time_filename.empty()) add(options, "--load-time-path", mcp.load_time_filename);
    if (!mcp.save_time_filename.empty()) add(options, "--save-time-path", mcp.save_time_filename);
    // Each descriptor that exists is passed as its decimal number, one option per descriptor.
    if (events.wait >= 0) add(options, "--wait-transition-fd", std::to_string(events.wait));
    if (events.start >= 0) add(options, "--start-transition-fd", std::to_string(events.start));
    if (events.finish >= 0) add(options, "--finish-transition-fd", std::to_string(events.finish));
    return options;
}

std::optional<GamePlan> planGame(const Mcp& mcp, GameLaunch launch, const process::TransitionEvents& events) {
    if (!pathsAccepted(mcp)) return std::nullopt;
    GamePlan plan;
    std::vector<std::string>& arguments = plan.arguments;
    // The title's Exec words come first, so the program and its own arguments precede every added
    // option.
    arguments = splitExec(lookup(mcp.titleExec, mcp.title_id));
    if (arguments.empty()) return std::nullopt;
    // Super play loads a saved state and replays recorded inputs. It gets no save-data file,
    // screenshot or save-on-quit, because it returns right after the shared options.
    if (launch == GameLaunch::SuperPlay) {
        add(arguments, "--load-state-file", mcp.load_suspendpoint_filename);
        add(arguments, "--replay-inputs", mcp.keyinput_filename);
    } else {
        add(arguments, "--save-data-backing-file", mcp.sram_filename);
    }
    auto options = buildGameOptions(mcp, events);
    if (!options) return std::nullopt;
    arguments.insert(arguments.end(), options->begin(), options->end());
    if (launch == GameLaunch::SuperPlay) return plan;

    if (!mcp.screenshot_filename.empty()) add(arguments, "--save-screenshot-on-quit", mcp.screenshot_filename);
    const bool noRollback =
        mcp.rollback_mode.empty() && mcp.save_rollbackdata_path.empty() && mcp.load_rollbackdata_path.empty();
    // A start uses save-on-quit only when a suspend point is given and neither rollback_mode nor a
    // rollback output directory is set. Otherwise it needs rollback_mode "record" and an output
    // directory. So "replay" on a start fails, as does a start with no suspend point and no
    // rollback values.
    if (launch == GameLaunch::StartGame) {
        if (!mcp.save_suspendpoint_filename.empty() && mcp.rollback_mode.empty() &&
            mcp.save_rollbackdata_path.empty()) {
            add(arguments, "--save-on-quit", mcp.save_suspendpoint_filename);
            addDirectoryPart(plan.directories, mcp.save_suspendpoint_filename);
        } else {
            if (mcp.rollback_mode != "record" || mcp.save_rollbackdata_path.empty()) return std::nullopt;
            add(arguments, "--rollback-mode", "record");
            add(arguments, "--rollback-output-dir", mcp.save_rollbackdata_path);
            plan.directories.push_back(mcp.save_rollbackdata_path);
        }
        // The time file's directory is added last. An empty save_time_filename adds nothing.
        addDirectoryPart(plan.directories, mcp.save_time_filename);
        return plan;
    }
    // A resume loads and saves a state only when both suspend-point paths are set and no rollback
    // value is set. Otherwise it needs "record" or "replay" and both rollback directories, and
    // both directories are created.
    if (!mcp.load_suspendpoint_filename.empty() && !mcp.save_suspendpoint_filename.empty() && noRollback) {
        add(arguments, "--load-state-file", mcp.load_suspendpoint_filename);
        add(arguments, "--save-on-quit", mcp.save_suspendpoint_filename);
        addDirectoryPart(plan.directories, mcp.save_suspendpoint_filename);
    } else {
        if ((mcp.rollback_mode != "record" && mcp.rollback_mode != "replay") || mcp.save_rollbackdata_path.empty() ||
            mcp.load_rollbackdata_path.empty())
            return std::nullopt;
        add(arguments, "--rollback-mode", mcp.rollback_mode);
        add(arguments, "--rollback-output-dir", mcp.save_rollbackdata_path);
        add(arguments, "--rollback-input-dir", mcp.load_rollbackdata_path);
        plan.directories.push_back(mcp.save_rollbackdata_path);
        plan.directories.push_back(mcp.load_rollbackdata_path);
    }
    addDirectoryPart(plan.directories, mcp.save_time_filename);
    return plan;
}

// The three entry points differ only in the GameLaunch kind they pass to launch.
int32_t startGame(Mcp& mcp) {
    return launch(mcp, GameLaunch::StartGame);
}

int32_t resumeGame(Mcp& mcp) {
    return launch(mcp, GameLaunch::ResumeGame);
}

int32_t startSuperPlay(Mcp& mcp) {
    return launch(mcp, GameLaunch::SuperPlay);
}

} // namespace zund::tamsel
