// The sample menu as the DwenPlayer program with damaged files: each start-up ends with a non-zero status
// and a line naming the damaged file, never a hang, also when SIGTERM comes while it loads. Under the leak
// checker the whole menu started and stopped, and a package loaded, unloaded and loaded again in one
// process, leave no leak of ours.
#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"
#include "engine/app/Application.h"
#include "engine/testing/MainRunner.h"
#include "engine/testing/SystemData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <fcntl.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using zund::testing::ProgramRequest;
using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;

// Only catches a hang: a checked build on a busy machine starts the menu in a few seconds.
constexpr std::chrono::seconds kHangDeadline{90};

std::string badPackageText(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

void badPackageWrite(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Replaces the one place `from` stands in the file.
void badPackageReplace(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = badPackageText(path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << path;
    text.replace(at, from.size(), to);
    badPackageWrite(path, text);
}

// A copy of the sample package and a user-data folder holding the program's shaders.
struct MenuCopy {
    TemporaryDirectory directory;
    fs::path package = directory.Path() / "app";
    fs::path resources = package / "resources";
    fs::path userData = directory.Path() / "user";

    MenuCopy() {
        fs::copy(fs::absolute(SAMPLE_MENU_PACKAGE), package, fs::copy_options::recursive);
        EXPECT_TRUE(dwen::testing::InstallSystemData(userData.string()));
    }
    std::vector<std::string> command() const {
        return {fs::absolute(DWENPLAYER_PROGRAM).string(), "--userdata=" + userData.string(),
                "--bootapp=" + package.string(), "--language=en"};
    }
    // Puts a start-up script before the menu's own.
    void addStartupScript(const std::string& name, const std::string& code) const {
        badPackageWrite(resources / "scripts" / name, code);
        badPackageReplace(package / "init.json", R"("luaScripts": [)", R"("luaScripts": ["/scripts/)" + name + R"(", )");
    }
};

// A run of the program. Every DwenPlayer of the machine takes one instance lock: a run that found it held
// (another test run of the machine) is started again once the other has ended.
ProgramResult runMenu(const std::vector<std::string>& command, ProgramRequest request) {
    request.program = command.front();
    request.arguments.assign(command.begin() + 1, command.end());
    request.streams = zund::testing::OutputStreams::merged;
    request.timeLimit = kHangDeadline;
    const auto end = std::chrono::steady_clock::now() + kHangDeadline;
    for (;;) {
        ProgramResult run = zund::testing::runProgram(request);
        if (run.standardOutput.find("Dwenplayer instance is already running.") == std::string::npos ||
            std::chrono::steady_clock::now() > end) {
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Waits for `sign` while the program runs: false when it ended first (its last line, or the instance
// lock's refusal, stands in its output) or the deadline passed.
bool waitForSign(const std::function<bool()>& sign, const std::string& outputPath) {
    const auto end = std::chrono::steady_clock::now() + kHangDeadline;
    while (!sign() && std::chrono::steady_clock::now() < end) {
        const std::string output = badPackageText(outputPath);
        if (output.find("DwenPlayer: Main exited") != std::string::npos ||
            output.find("Dwenplayer instance is already running.") != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return sign();
}

struct DamagedPackage {
    const char* name;
    std::function<void(const MenuCopy&)> damage;
    std::vector<std::string> expected; // texts of the failure line, the damaged file's path first
    std::string detail = "";           // a further line of the output, when the loader says more
};

TEST(BadPackage, StartUpEndsNamingTheFile) {
    const DamagedPackage rows[] = {
        {"missing picture", [](const MenuCopy& copy) { fs::remove(copy.resources / "images/cursor.png"); },
         {"images/cursor.png", "missing"}},
        {"random bytes as picture",
         [](const MenuCopy& copy) {
             std::mt19937 random(89);
             std::string bytes(100, '\0');
             for (char& byte : bytes) byte = char(random() & 0xFF);
             badPackageWrite(copy.resources / "images/cursor.png", bytes);
         },
         {"images/cursor.png", "not a readable picture"}},
        {"truncated font",
         [](const MenuCopy& copy) { fs::resize_file(copy.resources / "fonts/dejavu-sans-28.font", 50); },
         {"fonts/dejavu-sans-28.font", "a truncated or damaged font"}},
        {"group count too high",
         [](const MenuCopy& copy) {
             badPackageReplace(copy.package / "dependencies.json", R"({"id": "images", "resourceCount": 4)",
                               R"({"id": "images", "resourceCount": 5)");
         },
         // Whichever resource waiting for the group is looked at first.
         {"/app/resources/", "group images count 5 but 4 entries"}},
        {"scene naming a missing resource",
         [](const MenuCopy& copy) {
             badPackageReplace(copy.resources / "scenes/menu.json", R"("spriteId": "spr_cursor")",
                               R"("spriteId": "spr_nowhere")");
         },
         {"scenes/menu.json", "names a resource that is not in the database"},
         R"(scenes/menu.json): "spriteId" names spr_nowhere, which is not in the database)"},
    };
    for (const DamagedPackage& row : rows) {
        SCOPED_TRACE(row.name);
        MenuCopy copy;
        row.damage(copy);
        const ProgramResult run = runMenu(copy.command(), {});
        ASSERT_FALSE(run.timedOut) << run.standardOutput;
        EXPECT_GT(run.exitStatus, 0) << run.standardOutput;
        const std::string failure = "not loaded: ";
        const std::size_t line = run.standardOutput.find(failure);
        ASSERT_NE(line, std::string::npos) << run.standardOutput;
        const std::string text = run.standardOutput.substr(run.standardOutput.rfind('\n', line) + 1);
        const std::string first = text.substr(0, text.find('\n'));
        for (const std::string& expected : row.expected) {
            EXPECT_NE(first.find(expected), std::string::npos) << expected << " not in: " << first;
        }
        EXPECT_NE(run.standardOutput.find(row.detail), std::string::npos) << run.standardOutput;
        EXPECT_NE(run.standardOutput.find("start-up failed"), std::string::npos) << run.standardOutput;
    }
}

// The quit request of SIGTERM reaches a program that is still loading: a start-up script holds it (the
// loads are queued) until the signal was sent.
TEST(BadPackage, SigtermWhileLoadingEnds) {
    MenuCopy copy;
    fs::remove(copy.resources / "images/cursor.png");
    const fs::path loading = copy.directory.Path() / "loading";
    const fs::path sent = copy.directory.Path() / "sent";
    copy.addStartupScript("hold.lua", "io.open('" + loading.string() + "', 'w'):close()\n" +
                                          "local limit = os.time() + 60\n" + "while os.time() < limit do\n" +
                                          "  local f = io.open('" + sent.string() + "')\n" +
                                          "  if f then f:close() break end\nend\n");
    ProgramRequest request;
    bool signalled = false;
    request.whileRunning = [&](pid_t child, const std::string& output) {
        signalled = waitForSign([&] { return fs::exists(loading); }, output) && kill(child, SIGTERM) == 0;
        badPackageWrite(sent, "");
    };
    const ProgramResult run = runMenu(copy.command(), request);
    ASSERT_TRUE(signalled) << run.standardOutput;
    EXPECT_FALSE(run.timedOut) << run.standardOutput;
    EXPECT_GE(run.exitStatus, 0) << "ended by signal " << run.signal << ": " << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("DwenPlayer: Main exited"), std::string::npos) << run.standardOutput;
}

// The leak blocks of a LeakSanitizer report that name a file of this repository in their stacks; blocks
// of system libraries (Mesa's driver, unloaded before the check, shows as an unknown module) are not ours.
std::vector<std::string> leaksOfOurs(const std::string& report) {
    static const std::regex kOurFrame(R"(#\d+ 0x[0-9a-f]+ in .* (\.\./)*(base|engine|emulator|mcp|platform|tools)/\S+:\d+)");
    std::vector<std::string> ours;
    std::size_t at = report.find(" leak of ");
    while (at != std::string::npos) {
        const std::size_t start = report.rfind('\n', at) + 1;
        const std::size_t next = report.find(" leak of ", at + 1);
        const std::size_t end = next == std::string::npos ? report.size() : report.rfind('\n', next) + 1;
        const std::string block = report.substr(start, end - start);
        if (std::regex_search(block, kOurFrame)) ours.push_back(block);
        at = next;
    }
    return ours;
}

// The blocks' first lines (the allocation and the frames nearest to it).
std::string joined(const std::vector<std::string>& blocks) {
    std::string text;
    for (const std::string& block : blocks) {
        std::size_t end = 0;
        for (int line = 0; line < 10 && end != std::string::npos; ++line) end = block.find('\n', end + 1);
        text += block.substr(0, end) + "\n";
    }
    return text;
}

// The whole menu, with two titles, started and stopped by SIGTERM once it shows: with the leak checker on
// (checked builds) the report names nothing of ours.
TEST(MenuLeaks, SampleMenuStartedAndStopped) {
    MenuCopy copy;
    const fs::path data = copy.directory.Path() / "menu_data.lua";
    badPackageWrite(data, "titles_list = { a = {game_code='DEMO-A', raw_title='Demo A'}, "
                          "b = {game_code='DEMO-B', raw_title='Demo B'} }\n"
                          "MCP_SHARED_FILE = '" + (copy.directory.Path() / "command").string() + "'\n"
                          "FOCUS_TITLE = 'DEMO-B'\nPREVIOUS_COMMAND = ''\nWAIT_TRANSITION_FD = -1\n"
                          "START_TRANSITION_FD = -1\nFINISH_TRANSITION_FD = -1\n");
    std::vector<std::string> command = copy.command();
    command.push_back("--script-file=" + data.string());
    ProgramRequest request;
    request.environment = {{"ASAN_OPTIONS", "detect_leaks=1"}};
    bool shown = false;
    request.whileRunning = [&](pid_t child, const std::string& output) {
        shown = waitForSign(
            [&] { return badPackageText(output).find("sample-menu: load error false, 2 titles") != std::string::npos; },
            output);
        kill(child, SIGTERM);
    };
    const ProgramResult run = runMenu(command, request);
    ASSERT_TRUE(shown) << run.standardOutput;
    ASSERT_FALSE(run.timedOut) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("DwenPlayer: Main exited"), std::string::npos) << run.standardOutput;
    // A report of other leaks alone ends the program with status 1.
    const bool reported = run.standardOutput.find("ERROR: LeakSanitizer") != std::string::npos;
    EXPECT_TRUE(run.exitStatus == 0 || (run.exitStatus == 1 && reported)) << run.standardOutput;
    EXPECT_EQ(run.standardOutput.find("ERROR: AddressSanitizer"), std::string::npos) << run.standardOutput;
    EXPECT_EQ(joined(leaksOfOurs(run.standardOutput)), "");
}

// The menu package loaded, unloaded and loaded again in this process: the unload frees what the load made.
TEST(MenuLeaks, PackageLoadedUnloadedAndLoadedAgain) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int frames = 0;
        const auto run = dwen::testing::RunMain({"--bootapp=" SAMPLE_MENU_PACKAGE, "--language=en"},
                                                [&](dwen::Application& application) {
                                                    if (++frames == 3) application.exit(0);
                                                });
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_GE(frames, 3) << run.output;
    }
#if defined(__SANITIZE_ADDRESS__)
    // The check's report goes to standard error: kept in a file for the look for leaks of ours.
    TemporaryDirectory directory;
    const std::string reportPath = directory / "report";
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(reportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    __lsan_do_recoverable_leak_check();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    EXPECT_EQ(joined(leaksOfOurs(badPackageText(reportPath))), "");
#endif
}

} // namespace
