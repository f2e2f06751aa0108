#pragma once
// The command-line scanner of ravik-kmrd: every option searches the whole argument vector, marks
// what it claims and registers a row of the usage screen.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Start-up failure statuses; they are the character codes of 'A', 'H', 'U' and 'V'.
inline constexpr int32_t kStatusMissingRom = 65;
inline constexpr int32_t kStatusHelp = 72;
inline constexpr int32_t kStatusBadArgument = 85;
inline constexpr int32_t kStatusMissingValue = 86;

struct RegisteredOption {
    std::string name;
    std::string metavar;
    std::string help;
};

struct ArgumentTable {
    static constexpr int32_t kMaxArguments = 127;
    static constexpr size_t kMaxOptions = 128;

    int32_t argc = 0;
    char** argv = nullptr;
    int32_t position = 0;                // index of the last match
    int32_t parseStatus = 0;             // 0 while parsing succeeds; once set, every search fails
    // One mark per entry: 'P' program, 'O' option, 'V' value, 'R' ROM path, 0 unclaimed. As a C
    // string its length is the index of the first unclaimed entry.
    char argumentMarks[kMaxArguments + 1] = {};
    const char* missingName = nullptr;   // last option searched for without success
    std::vector<RegisteredOption> options;
    size_t widest = 0;                   // widest name + metavar
};

extern ArgumentTable g_arguments;

// Fills the table for a new scan: argv, argc capped at 127, marks cleared, entry 0 marked 'P'.
void beginArguments(int argc, char** argv);

// Adds a usage row unless one with the same name (ignoring case) exists or 128 rows exist.
void optionRegister(const char* name, const char* metavar, const char* help);
// Index of the first entry at or after max(start, 1) that names the option, or -1.
int32_t optionFind(const char* name, int32_t start);
bool optionFlag(const char* name, const char* help);
// Stores 1 in target for every match; never 0, so a default of 1 stays.
bool optionBool(const char* name, bool* target, const char* help);
// The entry after each match lands in target (the last one wins); a match without a following
// entry fails with status 86.
bool optionString(const char* name, std::optional<std::string>* target, const char* metavar, const char* help);
// strtoul / strtol with base 0; the value is stored even when characters remain, which fails with 85.
bool optionUnsigned(const char* name, uint32_t* target, const char* metavar, const char* help);
bool optionInt(const char* name, int32_t* target, const char* metavar, const char* help);

// "Usage: <program> [options]" and one aligned row per registered option, on stdout.
void printUsage();
