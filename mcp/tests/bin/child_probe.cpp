// A child for the process tests: reports what it inherited and behaves as its options ask, in order.
//   --report FILE     descriptors, blocked signals, stack limit, directory and standard streams to FILE
//   --print-stack     "child <soft stack limit>" on standard output
//   --stdout TEXT / --stderr TEXT   write TEXT to standard output / error
//   --ignore-term     ignore SIGTERM
//   --grandchild FILE fork a SIGTERM-ignoring grandchild that sleeps 30 s; its pid goes to FILE
//   --write-fd N      add 1 to eventfd N
//   --sleep MS        sleep MS milliseconds
//   --exit N          exit with status N
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string linkTarget(const std::string& path) {
    char buffer[PATH_MAX];
    ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return length < 0 ? std::string("-") : std::string(buffer, size_t(length));
}

std::string blockedSignals() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 7));
    }
    return "?";
}

void writeReport(const char* path) {
    std::ostringstream report;
    report << "fds:";
    DIR* listing = opendir("/proc/self/fd");
    const int own = listing ? dirfd(listing) : -1;
    while (dirent* entry = listing ? readdir(listing) : nullptr) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
        report << ' ' << entry->d_name;
    }
    if (listing) closedir(listing);
    rlimit stack{};
    getrlimit(RLIMIT_STACK, &stack);
    report << "\nsigblk: " << blockedSignals() << "\nstack: " << stack.rlim_cur
           << "\ncwd: " << linkTarget("/proc/self/cwd") << "\nfd0: " << linkTarget("/proc/self/fd/0")
           << "\nfd1: " << linkTarget("/proc/self/fd/1") << "\nfd2: " << linkTarget("/proc/self/fd/2")
           << "\npid: " << getpid() << "\npgid: " << getpgid(0) << "\n";
    std::ofstream(path) << report.str();
}

void startGrandchild(const char* path) {
    const pid_t grandchild = fork();
    if (grandchild == 0) {
        signal(SIGTERM, SIG_IGN);
        for (;;)
            pause();
    }
    std::ofstream(path) << grandchild << "\n";
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--report")
            writeReport(value), ++i;
        else if (option == "--print-stack") {
            rlimit stack{};
            getrlimit(RLIMIT_STACK, &stack);
            std::printf("child %llu\n", static_cast<unsigned long long>(stack.rlim_cur));
            std::fflush(stdout);
        } else if (option == "--stdout")
            std::printf("%s\n", value), std::fflush(stdout), ++i;
        else if (option == "--stderr")
            std::fprintf(stderr, "%s\n", value), ++i;
        else if (option == "--ignore-term")
            signal(SIGTERM, SIG_IGN);
        else if (option == "--grandchild")
            startGrandchild(value), ++i;
        else if (option == "--write-fd")
            eventfd_write(std::atoi(value), 1), ++i;
        else if (option == "--sleep")
            usleep(useconds_t(std::atoi(value)) * 1000), ++i;
        else if (option == "--exit")
            return std::atoi(value);
    }
    return 0;
}
