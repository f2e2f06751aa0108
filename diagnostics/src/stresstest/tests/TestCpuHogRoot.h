#pragma once
// The test CPU load as /usr/bin/tamsel-cpu-hog of a console root folder, and what the load reports beside
// its program file (tests/TestCpuHog.cpp).
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <thread>

namespace zund::diag::testing {

class TestCpuHogRoot {
public:
    // `hogProgram` is the built test load; with `installed` false the root has no load program.
    TestCpuHogRoot(const std::string& hogProgram, const std::filesystem::path& root, bool installed) : root_(root) {
        std::filesystem::create_directories(bin());
        if (installed) std::filesystem::copy_file(hogProgram, bin() / "tamsel-cpu-hog");
    }

    std::string root() const { return root_.string(); }
    std::filesystem::path bin() const { return root_ / "usr/bin"; }
    std::string reportPath() const { return (bin() / "tamsel-cpu-hog.report").string(); }
    bool quitWritten() const { return std::filesystem::exists(bin() / "tamsel-cpu-hog.quit"); }
    // The load ignores SIGQUIT from its next start.
    void ignoreQuit() const { std::ofstream(bin() / "tamsel-cpu-hog.ignore-quit") << "\n"; }

    // The load's report once it is written ("pid N\nnice N, environment N\n"); empty when it has not come
    // within a minute (a hang, not a timing).
    std::string awaitReport() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!std::filesystem::exists(reportPath())) {
            if (std::chrono::steady_clock::now() >= until) return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return report();
    }
    std::string report() const {
        std::ifstream in(reportPath());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The pid of the report, 0 without one.
    pid_t reportedPid() const {
        std::istringstream in(report());
        std::string word;
        int pid = 0;
        in >> word >> pid;
        return word == "pid" ? pid : 0;
    }

private:
    std::filesystem::path root_;
};

// TAMSEL_ROOT for the scope (in-process tests).
struct RootVariable {
    explicit RootVariable(const std::string& root) { setenv("TAMSEL_ROOT", root.c_str(), 1); }
    ~RootVariable() { unsetenv("TAMSEL_ROOT"); }
    RootVariable(const RootVariable&) = delete;
    RootVariable& operator=(const RootVariable&) = delete;
};

// No process has the pid any more (a zombie still has it).
inline bool processGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// "nice N, environment 0" for a load started at nice +10 from this process (the scheduler's cap is 19).
inline std::string expectedHogLine() {
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    return "nice " + std::to_string(own + 10 > 19 ? 19 : own + 10) + ", environment 0\n";
}

} // namespace zund::diag::testing
