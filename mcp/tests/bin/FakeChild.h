#pragma once
// A scripted child for the state-machine scenarios. Its script comes from the environment:
// MCP_FAKE_<NAME>_<instance> for one start of the program, else MCP_FAKE_<NAME> for every start.
// Every step is logged as "<name><instance> <step> @<monotonic ns>" to MCP_FAKE_DIR/log. Steps, separated by
// ';':
//   wait            read one count from the wait descriptor (skipped without one)
//   start, finish   write 1 to the start / finish descriptor
//   command=TEXT    write TEXT ('|' for line feeds) to the command file
//   cue=NAME        wait until the file MCP_FAKE_DIR/cue.NAME exists
//   sleep=MS        sleep
//   unblock         unblock SIGINT, SIGTERM and SIGQUIT (games start with them blocked)
//   ignoreterm      ignore SIGTERM
//   termexit=N      exit with status N on SIGTERM
//   slowstop=MS     on SIGTERM log "term", take MS milliseconds, then exit with status 0 (a menu whose
//                   stop outlasts the supervisor's wait)
//   exit=N          exit with status N
//   signal=N        end by signal N
// At the end of the script the child waits until it is stopped.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mcp_fake {

inline volatile sig_atomic_t termExitStatus = 0;
inline volatile sig_atomic_t termSeen = 0;

struct FakeChild {
    std::string name;
    int instance = 0;
    int waitFd = -1;
    int startFd = -1;
    int finishFd = -1;
    std::string commandFile;
    std::string directory;
    int slowStopMilliseconds = -1; // slowstop=MS

    void log(const std::string& text) const {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long at = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
        const std::string line =
            name + std::to_string(instance) + " " + text + " @" + std::to_string(at) + "\n";
        const int file = open((directory + "/log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (file < 0) return;
        [[maybe_unused]] ssize_t written = write(file, line.data(), line.size());
        close(file);
    }

    // The number of this start of the program: 1, 2, ... in the order the starts happened.
    void claimInstance() {
        const char* dir = std::getenv("MCP_FAKE_DIR");
        directory = dir != nullptr ? dir : "/tmp";
        for (instance = 1;; ++instance) {
            const std::string claim = directory + "/" + name + "." + std::to_string(instance);
            const int file = open(claim.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (file >= 0) {
                close(file);
                return;
            }
        }
    }

    std::string script(const char* fallback) const {
        std::string upper;
        for (char c : name)
            upper += char(std::toupper(static_cast<unsigned char>(c)));
        const std::string variable = "MCP_FAKE_" + upper;
        if (const char* one = std::getenv((variable + "_" + std::to_string(instance)).c_str())) return one;
        if (const char* every = std::getenv(variable.c_str())) return every;
        return fallback;
    }

    void step(const std::string& item) {
        const size_t equals = item.find('=');
        const std::string word = item.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : item.substr(equals + 1);
        if (word == "wait") {
            if (waitFd < 0) return;
            eventfd_t count = 0;
            eventfd_read(waitFd, &count);
            log("wait");
        } else if (word == "start" || word == "finish") {
            log(word); // before the write, so that the log never shows it later than the reaction to it
            eventfd_write(word == "start" ? startFd : finishFd, 1);
        } else if (word == "command") {
            std::string text = value;
            for (char& c : text)
                c = c == '|' ? '\n' : c;
            const int file = open(commandFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (file >= 0) {
                [[maybe_unused]] ssize_t written = write(file, text.data(), text.size());
                close(file);
            }
            log("command");
        } else if (word == "cue") {
            struct stat info;
            while (stat((directory + "/cue." + value).c_str(), &info) != 0)
                usleep(2000);
            log("cue " + value);
        } else if (word == "sleep") {
            usleep(useconds_t(std::atoi(value.c_str())) * 1000);
        } else if (word == "unblock") {
            sigset_t signals;
            sigemptyset(&signals);
            sigaddset(&signals, SIGINT);
            sigaddset(&signals, SIGTERM);
            sigaddset(&signals, SIGQUIT);
            sigprocmask(SIG_UNBLOCK, &signals, nullptr);
        } else if (word == "ignoreterm") {
            signal(SIGTERM, SIG_IGN);
        } else if (word == "termexit") {
            termExitStatus = std::atoi(value.c_str());
            signal(SIGTERM, [](int) { _exit(termExitStatus); });
        } else if (word == "slowstop") {
            slowStopMilliseconds = std::atoi(value.c_str());
            signal(SIGTERM, [](int) { termSeen = 1; });
            log("slowstop");
        } else if (word == "exit") {
            log("exit " + value);
            _exit(std::atoi(value.c_str()));
        } else if (word == "signal") {
            const int number = std::atoi(value.c_str());
            log("signal " + value);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            signal(number, SIG_DFL);
            sigset_t signals;
            sigemptyset(&signals);
            sigaddset(&signals, number);
            sigprocmask(SIG_UNBLOCK, &signals, nullptr);
            raise(number);
        }
    }

    [[noreturn]] void run(const std::string& steps) {
        log("started");
        size_t at = 0;
        while (at <= steps.size()) {
            const size_t end = std::min(steps.find(';', at), steps.size());
            if (end > at) step(steps.substr(at, end - at));
            at = end + 1;
        }
        for (;;) {
            pause();
            if (termSeen && slowStopMilliseconds >= 0) {
                log("term");
                usleep(useconds_t(slowStopMilliseconds) * 1000);
                log("exit 0");
                _exit(0);
            }
        }
    }
};

} // namespace mcp_fake
