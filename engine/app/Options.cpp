/*
 * Holds the program's option table and the one process-wide parse result. Other code reads options
 * by OptionId through thin wrappers. ParseCommandLine hands the table and the red error reporter
 * to an ArgsParser, which fills s_parsedOptions. HasOption and GetOptionValue only read that list,
 * so they reflect the most recent ParseCommandLine. The table rows must stay in OptionId order and
 * number kOptionCount. In each row, the third field is 1 exactly for the options written with
 * "=<value>".
 */
#include "engine/app/Options.h"

#include "base/ConsoleColour.h"
#include "base/Log.h"

#include <cstdarg>
#include <cstdio>

namespace dwenplayer {

// Help texts: the left column padded to 33 characters, then the description.
const ArgsParser::OptionDescription s_optionDescriptions[kOptionCount] = {
    {"h", "help", 0,
     "--help, -h                       Print usage and exit."},
    {nullptr, "userdata", 1,
     "--userdata=<path>                Set the path of the user data folder."},
    {nullptr, "bootapp", 1,
     "--bootapp=<path>                 Set the path of the startup application."},
    {nullptr, "custom-width", 1,
     "--custom-width=<width>           Set the width of custom target's screen, in pixels."},
    {nullptr, "custom-height", 1,
     "--custom-height=<height>         Set the height of custom target's screen, in pixels."},
    {nullptr, "script", 1,
     "--script=<Lua code>              Run additional Lua code before application package. This option can be used multiple times."},
    {nullptr, "script-file", 1,
     "--script-file=<Lua file path>    Run an additional Lua file before application package. This option can be used multiple times to specify multiple files."},
    {nullptr, "language", 1,
     "--language=<language code>       Override the system language."},
    {nullptr, "country", 1,
     "--country=<country code>         Override the system country."},
    {nullptr, "region", 1,
     "--region=<region code>           Override the system region."},
    {nullptr, "mute", 0,
     "--mute                           Disable audio output on startup."},
    {nullptr, "version", 0,
     "--version                        Display the Dwenplayer runtime version and exit."},
    {nullptr, "verbose", 0,
     "--verbose                        Display more information while running."},
};

// Shared between the parse and every later query. It has no lock, so it should not be written
// while other code reads options.
ArgsParser::ParsedOptionList s_parsedOptions;

namespace {

// Takes printf-style arguments and forwards them to LogWriteV on stdout in the error colour.
// va_end must follow every va_start, even though the list is used only once.
void LogError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    zund::LogWriteV(stdout, zund::kConsoleColourErrorRed, format, arguments);
    va_end(arguments);
}

} // namespace

void ReportCommandLineError(const char* message) {
    LogError("Command line parsing error:\n%s\n", message);
}

int ParseCommandLine(char** argv, int argc) {
    // A new parser on each call, but always with the same global output list, so a second parse
    // writes into the same s_parsedOptions.
    ArgsParser parser(s_optionDescriptions, kOptionCount, s_parsedOptions, ReportCommandLineError);
    return parser.Parse(argv, argc);
}

bool HasOption(OptionId id) {
    // True when the last parse recorded the option with this id.
    return ArgsParser::HasOption(s_parsedOptions, id);
}

const char* GetOptionValue(OptionId id) {
    // The value text the parser kept for this id; the meaning for an absent or value-less option
    // is up to ArgsParser.
    return ArgsParser::GetOptionValue(s_parsedOptions, id);
}

} // namespace dwenplayer
