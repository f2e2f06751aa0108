// The built diagmenu, copied into a folder beside stub programs (it starts programs from its own folder):
// a started program takes over the process with its arguments and exit status, a missing or unreachable
// one is logged and the menu stays, Quit, Reboot, and the automatic display mode that starts a fresh menu.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/diagmenu/MenuEntries.h"
#include "diagnostics/framework/tests/ScriptedProgram.h"

namespace {

namespace fs = std::filesystem;
using zund::diag::testing::kNoFramebufferLog;
using zund::diag::testing::runScriptedProgram;
using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;

constexpr int kStubStatus = 7;

// Down `entry` times, then Return.
std::string chooseEntry(int entry) {
    std::string script;
    for (int i = 0; i < entry; ++i) script += "+50 key down Down\n";
    return script + "+50 key down Return\n";
}

// A program that writes its argument count and arguments, one a line, to `record`, then exits with
// kStubStatus.
void writeStub(const fs::path& path, const fs::path& record) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string() << "'\nexit "
                        << kStubStatus << "\n";
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// diagmenu copied into `folder`/`subfolder`; its path.
std::string copyMenu(const TemporaryDirectory& folder, const std::string& subfolder) {
    const fs::path menu = folder.Path() / subfolder / "diagmenu";
    fs::create_directories(menu.parent_path());
    fs::copy_file(DIAGMENU_PROGRAM, menu);
    return menu.string();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Diagmenu, AChosenProgramTakesOverTheProcess) {
    struct Case {
        const char* name;
        int entry;
        const char* stub;  // under the folder: "bin/..." beside the menu, "root/..." under TAMSEL_ROOT
        std::string arguments;
    };
    const Case cases[] = {
        {"padprobe in background stress", 11, "bin/padprobe", "1\n1\n"},
        {"padprobe", 10, "bin/padprobe", "0\n"},
        {"gfxprobe", 7, "bin/gfxprobe", "0\n"},
        {"reboot", 21, "root/sbin/reboot", "0\n"},
    };
    for (const Case& c : cases) {
        TemporaryDirectory folder;
        const std::string menu = copyMenu(folder, "bin");
        writeStub(folder.Path() / c.stub, folder.Path() / "record");
        const ProgramResult result = runScriptedProgram(folder, menu, chooseEntry(c.entry));
        EXPECT_EQ(result.exitStatus, kStubStatus) << c.name << "\n" << result.standardError;
        EXPECT_EQ(readFile(folder.Path() / "record"), c.arguments) << c.name;
        EXPECT_EQ(result.standardOutput, "") << c.name;
        EXPECT_EQ(result.standardError,
                  kNoFramebufferLog + "starting entry " + zund::diag::kMenuEntries[c.entry].label + "\n")
            << c.name;
    }
}

TEST(Diagmenu, AProgramThatCannotStartIsLoggedAndTheMenuStays) {
    struct Case {
        const char* name;
        std::string subfolder;
        std::string reason;
    };
    const Case cases[] = {
        {"missing", "bin", "No such file or directory"},
        // The folder's path and the name come to 128 bytes or more: refused rather than cut.
        {"over-long path", "bin/" + std::string(120, 'd'), "File name too long"},
    };
    for (const Case& c : cases) {
        TemporaryDirectory folder;
        const std::string menu = copyMenu(folder, c.subfolder);
        // Beside the over-long menu the stub is there: only the refusal keeps it from running.
        writeStub(fs::path(menu).parent_path() / "gfxprobe", folder.Path() / "record");
        if (c.subfolder == "bin") fs::remove(fs::path(menu).parent_path() / "gfxprobe");
        const std::string program = (fs::path(menu).parent_path() / "gfxprobe").string();
        const ProgramResult result = runScriptedProgram(folder, menu, chooseEntry(7) + "+50 key down Escape\n");
        EXPECT_EQ(result.exitStatus, 0) << c.name << "\n" << result.standardError;
        EXPECT_EQ(result.standardOutput, "") << c.name;
        EXPECT_EQ(result.standardError, kNoFramebufferLog + "starting entry ZUND - Graphics\nerror: failed starting " +
                                            program + " (" + c.reason + ")\n")
            << c.name;
        EXPECT_FALSE(fs::exists(folder.Path() / "record")) << c.name;
    }
}

TEST(Diagmenu, QuitEndsWith255) {
    TemporaryDirectory folder;
    const ProgramResult result = runScriptedProgram(folder, copyMenu(folder, "bin"), chooseEntry(22));
    EXPECT_EQ(result.exitStatus, 255) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, kNoFramebufferLog + "starting entry Quit\n");
}

// Without display devices no mode can be chosen or read: nothing changes and a fresh menu starts, which
// plays the next script (or, with none left, quits at once with 0).
TEST(Diagmenu, TheAutomaticModeStartsAFreshMenu) {
    const std::string noDevice = "error: could not open display device\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string script;
        std::string firstLog;
    };
    const Case cases[] = {
        {"automatic entry", {}, chooseEntry(16), "starting entry ZUND - automatic resolution mode\n"},
        {"--auto", {"--auto"}, "", ""},
    };
    for (const Case& c : cases) {
        for (const bool nextScript : {false, true}) {
            TemporaryDirectory folder;
            const std::string menu = copyMenu(folder, "bin");
            writeStub(folder.Path() / "bin" / "padprobe", folder.Path() / "record");
            fs::create_directories(folder.Path() / "scripts");
            if (nextScript) std::ofstream(folder.Path() / "scripts" / "diagmenu.2") << chooseEntry(10);
            zund::testing::ProgramRequest request;
            const ProgramResult result = [&] {
                if (c.arguments.empty()) return runScriptedProgram(folder, menu, c.script);
                fs::create_directories(folder.Path() / "root");
                std::ofstream(folder.Path() / "scripts" / "diagmenu") << c.script;
                request.program = menu;
                request.arguments = c.arguments;
                request.root = folder / "root";
                request.scripts = folder / "scripts";
                return zund::testing::runProgram(request);
            }();
            const std::string restarted =
                kNoFramebufferLog + (nextScript ? "starting entry ZUND - Controller\n" : "");
            EXPECT_EQ(result.standardError, kNoFramebufferLog + c.firstLog + noDevice + noDevice + restarted)
                << c.name << nextScript;
            EXPECT_EQ(result.standardOutput, "") << c.name << nextScript;
            EXPECT_EQ(result.exitStatus, nextScript ? kStubStatus : 0) << c.name << nextScript;
            // The fresh menu gets no argument.
            EXPECT_EQ(readFile(folder.Path() / "record"), nextScript ? "0\n" : "") << c.name << nextScript;
        }
    }
}

} // namespace
