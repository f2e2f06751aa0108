#pragma once

#include "engine/app/ArgsParser.h"

#include <cstdint>

namespace dwenplayer {

// Option ids: rows of s_optionDescriptions.
enum OptionId : std::int32_t {
    kOptionHelp = 0,
    kOptionUserdata = 1,
    kOptionBootapp = 2,
    kOptionCustomWidth = 3,
    kOptionCustomHeight = 4,
    kOptionScript = 5,
    kOptionScriptFile = 6,
    kOptionLanguage = 7,
    kOptionCountry = 8,
    kOptionRegion = 9,
    kOptionMute = 10,
    kOptionVersion = 11,
    kOptionVerbose = 12,
};

inline constexpr std::uint32_t kOptionCount = 13;

extern const ArgsParser::OptionDescription s_optionDescriptions[kOptionCount];
// Filled by the one parse at start-up and read afterwards.
extern ArgsParser::ParsedOptionList s_parsedOptions;

// "Command line parsing error:" and the message, in bright red on a colour terminal.
void ReportCommandLineError(const char* message);

// Parses argv into s_parsedOptions with the program's table: 1 to go on, 0 to stop with status 2.
int ParseCommandLine(char** argv, int argc);

bool HasOption(OptionId id);
const char* GetOptionValue(OptionId id);

} // namespace dwenplayer
