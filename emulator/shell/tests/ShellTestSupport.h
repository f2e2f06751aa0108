#pragma once
// Helpers of the shell tests: a temporary directory, small files, a start-up parse of a word list and
// a run of the ravik-kmrd program.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sys/types.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "base/tests/TemporaryDirectory.h"

namespace shell_test {

// The battery fixtures: 8 KiB of RAM under title 4000, whose digest covers the whole RAM.
inline constexpr uint32_t kRamSize = 8192;
inline constexpr uint16_t kTitle = 4000;

using zund::testing::TemporaryDirectory;

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Parsed {
    int32_t status;
    std::string output;
};

// Start-up steps 1 and 3-5 over "ravik-kmrd" + words, from the static defaults.
Parsed parseStartup(const std::vector<std::string>& words);

struct ProgramRun {
    int exitStatus;   // -1 when the program did not exit normally
    std::string output;  // stdout and stderr together
};

// Runs the ravik-kmrd program with the words and collects its output. With `whileRunning`, the
// program starts with SIGTERM, SIGINT and SIGQUIT blocked (as tamsel-mcp starts games) and
// whileRunning(pid) is called before the wait. A program that hangs is killed after minutes; its
// output then ends with a note saying so.
ProgramRun runProgram(const std::vector<std::string>& words, const std::function<void(pid_t)>& whileRunning = nullptr);

// Runs the program on `image` and ends it as the console ends a game: SIGTERM (blocked at the start,
// as tamsel-mcp starts games) once its first frame has been presented. A test that needs a later
// state runs the frame loop in-process (InProcessProgram.h), where it can watch the machine.
ProgramRun runUntilTerminated(const std::string& image, const std::vector<std::string>& extra);

} // namespace shell_test
