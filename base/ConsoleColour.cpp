/*
 * Decides once whether the terminal named by TERM accepts colour escape sequences.
 * DetectConsoleColours stores the answer in a file-level flag, and ConsoleColoursEnabled reads
 * that flag from then on.
 */
#include "base/ConsoleColour.h"

#include <cstdlib>
#include <cstring>

namespace zund {

namespace {

constexpr const char* kColourTerminals[] = {"xterm",  "xterm-color",     "xterm-256color",
                                            "screen", "screen-256color", "linux"};

// Written only by the library start, before other threads exist.
bool g_consoleColours = false;

} // namespace

bool IsColourTerminalName(const char* term) {
    // An unset TERM counts as no colour.
    if (term == nullptr) {
        return false;
    }
    for (const char* known : kColourTerminals) {
        if (std::strcmp(term, known) == 0) {
            return true;
        }
    }
    return false;
}

void DetectConsoleColours() {
    g_consoleColours = IsColourTerminalName(std::getenv("TERM"));
}

bool ConsoleColoursEnabled() {
    return g_consoleColours;
}

} // namespace zund
