#pragma once
// Runs a built test program as the program tests do: under "root" (TAMSEL_ROOT) and "scripts"
// (TAMSEL_EVENT_SCRIPTS) folders made in `folder`, with `script` as the program's own event script and
// `arguments` after its name.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"

namespace zund::diag::testing {

// What a framework program logs at start without a framebuffer device under its root: it runs at 1280 x 720.
inline const std::string kNoFramebufferLog =
    "error: could not open display device\ninfo: fallback to default resolution\ninfo: running in 1280x720 mode\n";

inline zund::testing::ProgramResult runScriptedProgram(
    const zund::testing::TemporaryDirectory& folder, const std::string& program, const std::string& script,
    std::vector<std::pair<std::string, std::string>> environment = {}, std::vector<std::string> arguments = {}) {
    std::filesystem::create_directories(folder.Path() / "root");
    std::filesystem::create_directories(folder.Path() / "scripts");
    std::ofstream(folder.Path() / "scripts" / std::filesystem::path(program).filename()) << script;
    zund::testing::ProgramRequest request;
    request.program = program;
    request.root = folder / "root";
    request.scripts = folder / "scripts";
    request.environment = std::move(environment);
    request.arguments = std::move(arguments);
    return zund::testing::runProgram(request);
}

} // namespace zund::diag::testing
