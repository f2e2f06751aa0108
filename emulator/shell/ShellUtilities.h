#pragma once
// Small services the whole emulator shell uses: messages, output paths and whole-file writes.

#include <cstdint>
#include <string>

#include "base/Result.h"

// printf to stdout; every message of the shell goes through it.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// With -output-dir: that directory, "/" and the part of name after its last '/' or '\'. Otherwise
// name unchanged. A null name gives "".
std::string makeOutputPath(const char* name);

// Replaces path with the 20-byte digest (a ".hash" file) through the atomic write. True on success.
bool writeWholeFile(const std::string& path, const uint8_t digest[20]);

// rename(2): 0, or the result code of the errno.
zund::Result renameFile(const char* from, const char* to);

// Reports an internal failure on stderr in the error colour, with the call stack, and aborts.
[[noreturn]] void assertionFailed();
