#pragma once

#include <cstdint>

namespace zund {

inline constexpr std::uint32_t kConsoleColourCount = 16;

// Colour numbers 1-15: blue, green, cyan, red, magenta, yellow, white, then the bright forms of black,
// blue, green, cyan, red, magenta, yellow, white. 0 means no colour.
inline constexpr const char* kConsoleColourSequences[kConsoleColourCount] = {
    "",          "\33[34m",   "\33[32m",   "\33[36m",   "\33[31m",   "\33[35m",   "\33[33m",   "\33[37m",
    "\33[30;1m", "\33[34;1m", "\33[32;1m", "\33[36;1m", "\33[31;1m", "\33[35;1m", "\33[33;1m", "\33[37;1m",
};

inline constexpr std::uint32_t kConsoleColourErrorRed = 12;

// True when the terminal name is one whose colour sequences are known (exact, case-sensitive).
bool IsColourTerminalName(const char* term);

// The colour switch: set from the environment variable TERM by the library start.
void DetectConsoleColours();
bool ConsoleColoursEnabled();

} // namespace zund
