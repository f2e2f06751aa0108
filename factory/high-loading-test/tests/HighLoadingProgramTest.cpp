// The built load-test launcher with stand-in loads under its console root: which loads it starts, and
// that A stops exactly them and what they started (an unrelated process named like a load lives on).
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"

namespace {

using zund::testing::ProgramRequest;
using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;
namespace fs = std::filesystem;

// The loads the launcher should start, in the order their pids appear in its output; the tests use
// index 1 for the stress program.
const char* const kLoadNames[] = {"hallvex-ftm-audio-test", "hallvex-ftm-stress-test", "gfxprobe"};

std::string fileText(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Alive: in the process table and not a zombie waiting to be reaped.
bool alive(pid_t pid) {
    // A /proc/<pid>/stat line reads "pid (name) state ...". The state letter sits two characters
    // past the last ')', so a ')' inside the name cannot mislead it; for example "4321 (sleep) S
    // ..." gives 'S'. A pid with no stat file at all counts as not alive.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const std::size_t state = text.rfind(')');
    return state != std::string::npos && state + 2 < text.size() && text[state + 2] != 'Z';
}

// A stand-in load: it notes its pid, argument count and arguments in "<name>.started" once running (the
// audio logger's after starting a child of its own, noted in "<name>.child"), then waits to be killed.
void writeLoad(const fs::path& bin, const fs::path& state, const std::string& name) {
    // Each load's "<name>.started" file is the marker that the script's await lines and startedPid
    // both rely on.
    const fs::path started = state / (name + ".started");
    std::ostringstream script;
    script << "#!/bin/sh\n";
    if (name == "hallvex-ftm-audio-test") script << "sleep 600 &\necho $! > " << (state / (name + ".child")) << "\n";
    // The line is written to a .tmp file and then moved into place, so an awaiting reader never
    // sees half a line. "$$ $# $*" gives the pid, the argument count and the arguments, for
    // example "4321 6 --cpu 4 -m 4 --vm-bytes 50M".
    script << "echo \"$$ $# $*\" > " << started << ".tmp\nmv " << started << ".tmp " << started << "\n";
    script << "wait\nexec sleep 600\n";
    std::ofstream(bin / name) << script.str();
    // Without the owner's execute bit the launcher could not run the script.
    fs::permissions(bin / name, fs::perms::owner_all);
}

pid_t startedPid(const fs::path& state, const std::string& name) {
    // stol reads the leading pid and stops at the space that follows it.
    return pid_t(std::stol(fileText(state / (name + ".started"))));
}

struct Launch {
    TemporaryDirectory folder;
    fs::path root = folder.Path() / "root";
    fs::path state = folder.Path() / "state";
    fs::path scripts = folder.Path() / "scripts";
    std::vector<std::string> loads;

    explicit Launch(std::vector<std::string> present) : loads(std::move(present)) {
        fs::create_directories(root / "opt/test/bin");
        fs::create_directories(state);
        fs::create_directories(scripts);
        for (const std::string& name : loads) writeLoad(root / "opt/test/bin", state, name);
    }
    // The script's steps after the loads it waits for.
    ProgramResult run(const std::string& steps, std::vector<std::pair<std::string, std::string>> environment = {}) {
        std::ostringstream script;
        // The given steps come after "plug 1" and one await per present load's marker, so they run
        // only once every present load has started.
        script << "@0 plug 1\n";
        for (const std::string& name : loads) script << "@0 await " << (state / (name + ".started")).string() << "\n";
        script << steps;
        std::ofstream(scripts / "hallvex-ftm-high-loading-test") << script.str();
        ProgramRequest request;
        request.program = HIGH_LOADING_PROGRAM;
        request.root = root;
        request.scripts = scripts;
        request.environment = std::move(environment);
        return zund::testing::runProgram(request);
    }
    // Whatever a failed test left running.
    ~Launch() {
        for (const std::string& name : loads) {
            if (fs::exists(state / (name + ".started"))) kill(-startedPid(state, name), SIGKILL);
        }
    }
};

TEST(HighLoading, AStopsExactlyTheLoadsAndTheirChildren) {
    Launch launch({kLoadNames[0], kLoadNames[1], kLoadNames[2]});
    // An unrelated process whose name contains a load's.
    const fs::path editor = launch.folder.Path() / "gfxprobe-editor";
    fs::copy_file("/bin/sleep", editor);
    pid_t editorPid = -1;
    const std::string editorPath = editor.string();
    char* editorArguments[] = {const_cast<char*>(editorPath.c_str()), const_cast<char*>("600"), nullptr};
    ASSERT_EQ(posix_spawn(&editorPid, editorArguments[0], nullptr, nullptr, editorArguments, environ), 0);

    // B is pressed and released before A, to show that another button does not stop the loads.
    const ProgramResult result = launch.run("@100 press 1 b\n@150 release 1 b\n@200 press 1 a\n");
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    std::ostringstream expected;
    expected << "button-a down...\n";
    // One "bash pid = <pid> " line per load, in start order, after the A message.
    for (const char* name : kLoadNames) expected << "bash pid = " << startedPid(launch.state, name) << " \n";
    expected << "Exit EMC Test\n\n";
    EXPECT_EQ(result.standardOutput, expected.str());
    // The stress program must get exactly these 6 arguments.
    EXPECT_EQ(fileText(launch.state / "hallvex-ftm-stress-test.started"),
              std::to_string(startedPid(launch.state, kLoadNames[1])) + " 6 --cpu 4 -m 4 --vm-bytes 50M\n");
    // alive treats zombies as dead, so a killed load that has not been reaped still counts as
    // stopped.
    for (const char* name : kLoadNames) EXPECT_FALSE(alive(startedPid(launch.state, name))) << name;
    EXPECT_FALSE(alive(pid_t(std::stol(fileText(launch.state / "hallvex-ftm-audio-test.child")))))
        << "the audio logger's child";
    EXPECT_TRUE(alive(editorPid));
    // The editor is the test's own child, so the test kills and reaps it.
    kill(editorPid, SIGKILL);
    waitpid(editorPid, nullptr, 0);
}

TEST(HighLoading, EscapeLeavesTheLoadsRunning) {
    Launch launch({kLoadNames[0], kLoadNames[1], kLoadNames[2]});
    // Escape prints only the exit line and leaves all three loads running; the fixture's
    // destructor kills them afterwards.
    const ProgramResult result = launch.run("@100 key down Escape\n");
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "Exit EMC Test\n\n");
    for (const char* name : kLoadNames) EXPECT_TRUE(alive(startedPid(launch.state, name))) << name;
}

TEST(HighLoading, AMissingLoadLeavesTheOthers) {
    // The stress program is absent from bin. The launcher reports the failed start on standard
    // error and still starts and stops the other two, whose pids are listed in order.
    Launch launch({kLoadNames[0], kLoadNames[2]});
    const ProgramResult result = launch.run("@100 press 1 a\n");
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "button-a down...\nbash pid = " +
                                         std::to_string(startedPid(launch.state, kLoadNames[0])) + " \nbash pid = " +
                                         std::to_string(startedPid(launch.state, kLoadNames[2])) +
                                         " \nExit EMC Test\n\n");
    EXPECT_NE(result.standardError.find("error: failed starting " +
                                        (launch.root / "opt/test/bin/hallvex-ftm-stress-test").string()),
              std::string::npos)
        << result.standardError;
}

TEST(HighLoading, NoRendererStartsNothing) {
    Launch launch({kLoadNames[0], kLoadNames[1], kLoadNames[2]});
    // With the dummy video driver the renderer cannot be made. The launcher then exits with 255
    // before any load starts, so no marker exists.
    const ProgramResult result = launch.run("", {{"SDL_VIDEODRIVER", "dummy"}});
    // An rfind starting at position 0 works as a starts-with test.
    EXPECT_EQ(result.standardOutput.rfind("error: failed creating renderer - ", 0), 0u) << result.standardOutput;
    EXPECT_NE(result.standardOutput.find("\nSDL init failed!\n"), std::string::npos) << result.standardOutput;
    EXPECT_EQ(result.exitStatus, 255);
    for (const char* name : kLoadNames) EXPECT_FALSE(fs::exists(launch.state / (std::string(name) + ".started")));
}

} // namespace
