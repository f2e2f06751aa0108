/*
 * Lets the state machine run real child processes without the console's own steps. It builds the
 * title list from folder names and desktop files, and writes the menu's Lua data file with the
 * transition descriptors. It reads the command file into the Mcp's fields, maps known commands to
 * result codes, and spawns the game. Each step writes the error image it would leave on failure
 * before trying anything, returns 0 on failure, and stores spawned children in menuChild or
 * gameChild for later steps. With consoleLaunch set, reading the command and launching the game go
 * to the console's own functions instead. writeStateFile is shared by the boot and command steps
 * and marks the state file "unknown" while the system runs.
 */
#include "FakeSteps.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "mcp/CommandFile.h"
#include "mcp/DesktopFile.h"
#include "mcp/GameLaunch.h"
#include "mcp/Mcp.h"
#include "mcp/TitleDatabase.h"

namespace zund::tamsel::testing {
namespace {

process::ChildOutput outputOf(const Mcp& mcp) {
    // Quiet hides the children's output; Inherited lets it reach the test's own streams.
    return mcp.settings.quietChildren ? process::ChildOutput::Quiet : process::ChildOutput::Inherited;
}

std::string trimmed(const std::string& text) {
    // Trims both ends. For "  ab \n", first is 2 and the last non-space is 3, so substr(2, 2)
    // gives "ab"; an all-blank string returns empty.
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

std::string descriptorOptions(const process::TransitionEvents& events) {
    std::string options;
    // A negative descriptor means it was not created and is left off. With wait -1, start 5 and
    // finish 6 the result is " --start-transition-fd 5 --finish-transition-fd 6".
    if (events.wait >= 0) options += " --wait-transition-fd " + std::to_string(events.wait);
    if (events.start >= 0) options += " --start-transition-fd " + std::to_string(events.start);
    if (events.finish >= 0) options += " --finish-transition-fd " + std::to_string(events.finish);
    return options;
}

} // namespace

int32_t FakeSteps::buildTitleDatabase(Mcp& mcp) {
    const Settings& settings = mcp.settings;
    // Set before the device bring-up, so a failure there leaves the startup-failed image.
    mcp.errorImage = settings.errorStartupFailed;
    if (!bringUpDevices(mcp)) return 0;

    std::error_code error;
    // The error_code overload makes a missing or unreadable games folder yield no entries instead
    // of throwing. Dot-prefixed directories are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(settings.gamesFolder, error)) {
        const std::string id = entry.path().filename().string();
        if (entry.is_directory() && id[0] != '.') mcp.titleIds.push_back(id);
    }
    // Sorting makes the title order independent of directory iteration order.
    std::sort(mcp.titleIds.begin(), mcp.titleIds.end());
    for (const std::string& id : mcp.titleIds) {
        const std::string dir = settings.gamesFolder + "/" + id;
        const DesktopFile entry = DesktopFile::load(dir + "/" + id + ".desktop", Locale{});
        // A title whose desktop file is missing or empty keeps its id in titleIds but gets no
        // entry, Exec or Path.
        if (entry.empty()) continue;
        mcp.titleEntries[id] = "game_code='" + id + "',";
        mcp.titleExec[id] = entry.get("Desktop Entry.Exec");
        mcp.titlePath[id] = entry.get("Desktop Entry.Path");
    }

    std::ifstream state(settings.stateFile);
    // A missing state file counts as a normal previous shutdown with no title. A file lacking its
    // second line counts as "unknown".
    if (!state) {
        mcp.title_id.clear();
        mcp.lastShutdownReason = "normal";
    } else {
        std::getline(state, mcp.title_id);
        if (!std::getline(state, mcp.lastShutdownReason)) mcp.lastShutdownReason = "unknown";
    }
    // A remembered title with no launchable Exec is dropped, so the boot goes on as if none was
    // stored.
    if (mcp.titleExec.count(mcp.title_id) == 0) mcp.title_id.clear();

    // Must precede writeStateFile so the file says "unknown" for as long as the system runs.
    mcp.systemRunning = true;
    writeStateFile(mcp);
    const int64_t now = systemClockNanoseconds();
    // The delays are in seconds. For example, 2 gives a deadline 2'000'000'000 ns after now on the
    // system clock.
    mcp.autoShutdownDeadline = now + mcp.autoShutdownDelay * 1'000'000'000;
    mcp.dimmingDeadline = now + mcp.dimmingDelay * 1'000'000'000;
    return 1;
}

int32_t FakeSteps::startMenu(Mcp& mcp) {
    const Settings& settings = mcp.settings;
    process::TransitionEvents events;
    if (!settings.singleChild) {
        auto created = process::TransitionEvents::create(
            mcp.gameChild.pid != -1 ? process::WaitDescriptor::Created : process::WaitDescriptor::Omitted);
        if (!created) return 0;
        events = std::move(created.value());
    }
    mcp.errorImage = settings.errorStartupFailed;
    {
        std::ofstream data(settings.menuLuaFile, std::ios::trunc);
        data << "MCP_SHARED_FILE = '" << settings.commandFile << "'\n"
             << "FOCUS_TITLE = '" << mcp.title_id << "'\n"
             << "TITLE_RETURN_CODE=" << mcp.returnCode << "\n\n"
             << "PREVIOUS_COMMAND='" << mcp.command << "'\n";
        if (!settings.singleChild) {
            data << "WAIT_TRANSITION_FD=" << events.wait << "\n"
                 << "START_TRANSITION_FD=" << events.start << "\n"
                 << "FINISH_TRANSITION_FD=" << events.finish << "\n";
        }
    }
    // The menu gets the restored signal mask, while launch gives the game a blocked one.
    auto child = process::spawn(settings.menuExec + " --script-file " + settings.menuLuaFile,
                                settings.menuPath, outputOf(mcp), events, process::ChildSignalMask::Restored);
    if (!child) return 0;
    mcp.menuChild = std::move(child.value());
    return 1;
}

int32_t FakeSteps::readCommand(Mcp& mcp) {
    if (consoleLaunch) return tamsel::readCommand(mcp);
    mcp.errorImage = mcp.settings.errorUnknown;
    // Failing settings switch the image to startup-failed and return 0 before the file is read.
    if (!mcp.checkSettings()) {
        mcp.errorImage = mcp.settings.errorStartupFailed;
        return 0;
    }
    std::map<std::string, std::string> keys;
    std::ifstream file(mcp.settings.commandFile);
    for (std::string line; std::getline(file, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string value = trimmed(line.substr(equals + 1));
        // Values that trim to empty are not stored, so "title_id = " leaves the key absent. The
        // operator[] lookups below then yield an empty string.
        if (!value.empty()) keys[trimmed(line.substr(0, equals))] = value;
    }
    mcp.command = keys["command"];
    // Cleared here so a new command never carries the previous game's return code.
    mcp.returnCode = 0;
    mcp.title_id = keys["title_id"];
    mcp.display_mode = keys["display_mode"];
    mcp.raw_options = keys["raw_options"];
    int32_t result = 0;
    // start-game only counts with a non-empty sram_filename; otherwise, like any unknown command,
    // the result stays 0.
    if (mcp.command == "start-game" && !keys["sram_filename"].empty()) result = 9;
    if (mcp.command == "resume-game") result = 8;
    if (mcp.command == "super-play") result = 10;
    if (mcp.command == "factory-reset") result = 11;
    if (mcp.command == "start-production-diagmenu") result = 12;
    // Only a recognised command rewrites the state file, recording the new title_id.
    if (result != 0) writeStateFile(mcp);
    return result;
}

int32_t FakeSteps::resumeGame(Mcp& mcp) {
    return consoleLaunch ? tamsel::resumeGame(mcp) : launch(mcp);
}

int32_t FakeSteps::startGame(Mcp& mcp) {
    return consoleLaunch ? tamsel::startGame(mcp) : launch(mcp);
}

int32_t FakeSteps::startSuperPlay(Mcp& mcp) {
    return consoleLaunch ? tamsel::startSuperPlay(mcp) : launch(mcp);
}

int32_t FakeSteps::launch(Mcp& mcp) {
    mcp.errorImage = mcp.settings.errorUnknown;
    process::TransitionEvents events;
    if (!mcp.settings.singleChild) {
        // The game always gets a wait descriptor, since a menu is still running when it starts.
        auto created = process::TransitionEvents::create(process::WaitDescriptor::Created);
        if (!created) return 0;
        events = std::move(created.value());
    }
    const auto exec = mcp.titleExec.find(mcp.title_id);
    // A title without Exec cannot be launched and returns 0 with the unknown-error image.
    if (exec == mcp.titleExec.end()) return 0;
    // For exec "/g/run", title AB-12, no raw options and descriptors 7, 8 and 9, this runs "/g/run
    // --title-code AB-12 --wait-transition-fd 7 --start-transition-fd 8 --finish-transition-fd 9".
    auto child =
        process::spawn(exec->second + " --title-code " + mcp.title_id +
                           (mcp.raw_options.empty() ? "" : " " + mcp.raw_options) + descriptorOptions(events),
                       mcp.titlePath[mcp.title_id], outputOf(mcp), events, process::ChildSignalMask::Blocked);
    if (!child) return 0;
    mcp.gameChild = std::move(child.value());
    return 1;
}

void FakeSteps::writeStateFile(Mcp& mcp) {
    std::ofstream file(mcp.settings.stateFile, std::ios::trunc);
    if (!file) return;
    // A running system writes "unknown". After it stops, a triggered auto shutdown writes "auto"
    // and anything else writes "normal".
    const char* reason = mcp.systemRunning ? "unknown" : mcp.autoShutdownTriggered ? "auto" : "normal";
    file << mcp.title_id << "\n" << reason << "\n";
}

} // namespace zund::tamsel::testing
