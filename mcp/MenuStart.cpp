/*
 * Starts the menu. splitExec turns the menu entry's Exec text into words, and menuArguments
 * appends the four options. startMenu creates the transition descriptors unless singleChild is
 * set, writes the menu data file that names them, and spawns the menu with menuPath. Each failure
 * returns 0 and leaves menuChild as it was.
 */
#include "mcp/MenuStart.h"

#include <cstdio>

#include "mcp/CommandLine.h"
#include "mcp/Mcp.h"
#include "base/io/AtomicFile.h"
#include "mcp/MenuDataFile.h"

namespace zund::tamsel {

std::vector<std::string> splitExec(const std::string& exec) {
    const process::CommandWords words(exec);
    std::vector<std::string> list;
    list.reserve(words.count());
    for (size_t i = 0; i < words.count(); ++i) list.push_back(words.word(i));
    return list;
}

std::vector<std::string> menuArguments(const Mcp& mcp) {
    const Settings& settings = mcp.settings;
    std::vector<std::string> arguments = splitExec(settings.menuExec);
    arguments.insert(arguments.end(), {"--ui", settings.gui, "--script-file", settings.menuLuaFile, "--language",
                                       mcp.locale.language, "--region", mcp.locale.territory});
    return arguments;
}

int32_t startMenu(Mcp& mcp) {
    const Settings& settings = mcp.settings;
    process::TransitionEvents events;
    if (!settings.singleChild) {
        // A pid of 0 or more marks a running game; only then is the wait descriptor created,
        // otherwise it is omitted.
        const bool gameRunning = mcp.gameChild.pid >= 0;
        auto created = process::TransitionEvents::create(gameRunning ? process::WaitDescriptor::Created
                                                                     : process::WaitDescriptor::Omitted);
        if (!created) return 0;
        events = std::move(created.value());
    }
    // This is set before any step that can fail, so every failure from here on leaves the start-up
    // failure image as the error screen.
    mcp.errorImage = settings.errorStartupFailed;

    // A menu started with an old file would show stale titles and descriptors that are not its own.
    if (!io::WriteFileAtomically(settings.menuLuaFile, menuDataText(mcp, events))) {
        std::fprintf(stderr, "tamsel-mcp: cannot write menu data file %s\n", settings.menuLuaFile.c_str());
        return 0;
    }

    // The spawn comes after the write, because the file carries the descriptor numbers that are
    // handed to this child.
    auto child = process::spawn(menuArguments(mcp), settings.menuPath,
                                settings.quietChildren ? process::ChildOutput::Quiet : process::ChildOutput::Inherited,
                                events, process::ChildSignalMask::Restored);
    if (!child) return 0;
    mcp.menuChild = std::move(child.value());
    return 1;
}

} // namespace zund::tamsel
