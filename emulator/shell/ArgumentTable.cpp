/*
 * Scans the argument vector held in the one global table. beginArguments resets it; then each
 * option call registers a usage row and searches all of argv for its name, case-insensitively,
 * marking the match 'O' and any value after it 'V'. Each search resumes after the previous match,
 * so repeated options are all seen and the last value wins. Once a value fails, parseStatus is set
 * and every later search returns -1. printUsage lists only the rows registered so far, so it
 * belongs after every option call.
 */
#include "emulator/shell/ArgumentTable.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "emulator/shell/ShellUtilities.h"

ArgumentTable g_arguments;

void beginArguments(int argc, char** argv) {
    ArgumentTable& table = g_arguments;
    table.argv = argv;
    // Clamped to 0..127 so every index fits argumentMarks; with argc 200, entries from 127 on are
    // never searched or marked.
    table.argc = argc > ArgumentTable::kMaxArguments ? ArgumentTable::kMaxArguments : (argc < 0 ? 0 : argc);
    table.position = 0;
    table.parseStatus = 0;
    table.widest = 0;
    table.options.clear();
    table.missingName = nullptr;
    std::memset(table.argumentMarks, 0, sizeof table.argumentMarks);
    // Entry 0 is the program name; optionFind starts at 1, so it can never match an option.
    if (table.argc > 0) table.argumentMarks[0] = 'P';
}

void optionRegister(const char* name, const char* metavar, const char* help) {
    ArgumentTable& table = g_arguments;
    // Past 128 rows the usage row is dropped, but callers still search argv for the option.
    if (table.options.size() >= ArgumentTable::kMaxOptions) return;
    // A repeated name keeps the first row's metavar and help.
    for (const RegisteredOption& row : table.options)
        if (strcasecmp(row.name.c_str(), name) == 0) return;
    table.options.push_back({name, metavar ? metavar : "", help ? help : ""});
    // Kept for printUsage, which pads every row to this width.
    const size_t width = std::strlen(name) + table.options.back().metavar.size();
    if (width > table.widest) table.widest = width;
}

int32_t optionFind(const char* name, int32_t start) {
    ArgumentTable& table = g_arguments;
    // After any value failure, every option searched later reports not found.
    if (table.parseStatus != 0) return -1;
    // Start is raised to at least 1, so a start of 0 or below still skips entry 0.
    for (int32_t index = start > 1 ? start : 1; index < table.argc; ++index) {
        const char* entry = table.argv[index];
        // One extra leading dash is accepted, so --resume selects -resume and ---version --version.
        if (strcasecmp(entry, name) == 0 || (entry[0] == '-' && strcasecmp(entry + 1, name) == 0)) {
            table.argumentMarks[index] = 'O';
            table.missingName = nullptr;
            table.position = index;
            return index;
        }
    }
    // Only the most recent failed name is kept; a later successful match clears it.
    table.missingName = name;
    return -1;
}

bool optionFlag(const char* name, const char* help) {
    optionRegister(name, "", help);
    return optionFind(name, 0) >= 0;
}

bool optionBool(const char* name, bool* target, const char* help) {
    optionRegister(name, "", help);
    bool found = false;
    for (int32_t index = optionFind(name, 0); index >= 0; index = optionFind(name, index + 1)) {
        *target = true;
        found = true;
    }
    return found;
}

namespace {

// Calls take(value, typed) for the value after every match; false stops the scan with a failure.
template <typename Take>
bool scanValues(const char* name, Take take) {
    ArgumentTable& table = g_arguments;
    bool found = false;
    for (int32_t index = optionFind(name, 0); index >= 0; index = optionFind(name, index + 1)) {
        // A match in the last entry has no value to take, so the status becomes 86.
        if (index + 1 >= table.argc) {
            logMessage("Missing value after %s\n", table.argv[index]);
            table.parseStatus = kStatusMissingValue;
            return false;
        }
        // The value is marked before it is parsed, so a rejected value is still marked 'V'.
        table.argumentMarks[index + 1] = 'V';
        if (!take(table.argv[index + 1])) return false;
        found = true;
    }
    return found;
}

} // namespace

bool optionString(const char* name, std::optional<std::string>* target, const char* metavar, const char* help) {
    optionRegister(name, metavar ? metavar : "string", help);
    return scanValues(name, [&](const char* value) {
        *target = value;
        return true;
    });
}

bool optionUnsigned(const char* name, uint32_t* target, const char* metavar, const char* help) {
    optionRegister(name, metavar ? metavar : "number", help);
    return scanValues(name, [&](const char* value) {
        char* end = nullptr;
        *target = uint32_t(std::strtoul(value, &end, 0));
        if (*end == 0) return true;
        logMessage("Number expected after %s\n", name);
        g_arguments.parseStatus = kStatusBadArgument;
        return false;
    });
}

bool optionInt(const char* name, int32_t* target, const char* metavar, const char* help) {
    optionRegister(name, metavar ? metavar : "number", help);
    return scanValues(name, [&](const char* value) {
        char* end = nullptr;
        *target = int32_t(std::strtol(value, &end, 0));
        if (*end == 0) return true;
        logMessage("Integer expected after %s\n", name);
        g_arguments.parseStatus = kStatusBadArgument;
        return false;
    });
}

void printUsage() {
    const ArgumentTable& table = g_arguments;
    const char* program = table.argc > 0 ? table.argv[0] : "";
    // Only the part after the last '/' is printed, or after the last '\\' when there is no '/'.
    const char* slash = std::strrchr(program, '/');
    if (slash == nullptr) slash = std::strrchr(program, '\\');
    logMessage("Usage: %s [options]\nwhere options are:\n", slash ? slash + 1 : program);
    for (const RegisteredOption& row : table.options) {
        // Pads to the widest row plus 2, kept within 2..41 blanks: with widest 20, a 6-letter name
        // and a 6-letter metavar get 20 - 12 + 2 = 10 blanks.
        const long difference = long(table.widest) - long(row.name.size()) - long(row.metavar.size()) + 2;
        const long blanks = difference < 0 ? 2 : (difference > 41 ? 41 : difference);
        logMessage("%s %s%s%s\n", row.name.c_str(), row.metavar.c_str(), std::string(size_t(blanks), ' ').c_str(),
                   row.help.c_str());
    }
}
