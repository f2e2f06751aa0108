#pragma once
// The option mapping of the two launchers that tamsel-mcp starts: a title's Exec names ravik-launch,
// the menu's Exec names dwen-launch. Each turns tamsel-mcp's options into its program's own.
#include <string>
#include <variant>
#include <vector>

namespace zund::tamsel::launcher {

// The program's arguments (without the program itself), or a message saying what was refused.
using MappedArguments = std::variant<std::vector<std::string>, std::string>;

// Game options onto ravik-kmrd's: --save-data-backing-file to --sram-file, --video-mode to
// --pixel-perfect / -filter 3 / nothing, --decorative-frame-path to --use-decorative-frame,
// --load-state-file to -resume, --replay-inputs to -replay, --rollback-mode record/replay to
// -rollback-mode 1/2, the rollback directories to their one-dash forms; --title-code is dropped and
// everything else (the ROM path, time, screenshot, save-on-quit and transition options, raw options)
// passes unchanged.
MappedArguments emulatorArguments(const std::vector<std::string>& arguments);

// Menu options onto DwenPlayer's: --script-file and --language become their "=" forms, the territory of
// --region ("US", "FR") becomes --country=<territory> (DwenPlayer's --region takes a platform region
// code); an empty language or territory is left out so the system's own applies; --ui is taken and not
// passed on. Everything else passes unchanged.
MappedArguments menuRuntimeArguments(const std::vector<std::string>& arguments);

// Replaces this process with program (found beside the running launcher) and the mapped arguments.
// Returns only on failure, with the process exit status to use.
int runLauncher(const char* program, int argc, char** argv, MappedArguments (*map)(const std::vector<std::string>&));

} // namespace zund::tamsel::launcher
