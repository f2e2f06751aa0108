// A CPU load for the tests, started in place of the console's load program: it spins until SIGQUIT and
// leaves what the tests check beside its own program file (each test has its own copy):
//   tamsel-cpu-hog.report   "pid <pid>\nnice <value>, environment <variable count>\n", once it spins
//   tamsel-cpu-hog.quit     written when SIGQUIT stopped it
// With a file tamsel-cpu-hog.ignore-quit there it ignores SIGQUIT (a load that never stops).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

extern char** environ;

namespace {

volatile sig_atomic_t quitAsked = 0;
std::string folder;

void onQuit(int) { quitAsked = 1; }

// Written under a temporary name, then renamed: a test that sees the file sees all of it.
bool writeFile(const char* name, const char* text) {
    const std::string path = folder + name;
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) return false;
    const bool written = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main() {
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return 2;
    folder.assign(program, std::size_t(length));
    folder.erase(folder.rfind('/') + 1);
    const bool ignoreQuit = access((folder + "tamsel-cpu-hog.ignore-quit").c_str(), F_OK) == 0;
    std::signal(SIGQUIT, ignoreQuit ? SIG_IGN : onQuit);
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGQUIT);
    sigprocmask(SIG_UNBLOCK, &quit, nullptr);

    int variables = 0;
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) ++variables;
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, 0);
    char report[96];
    std::snprintf(report, sizeof report, "pid %d\nnice %d, environment %d\n", int(getpid()), niceness, variables);
    if (!writeFile("tamsel-cpu-hog.report", report)) return 2;

    volatile unsigned long spins = 0;
    while (quitAsked == 0) spins = spins + 1;
    // _exit: no exit-time work (a sanitizer's leak scan in the checked build) delays the end the test
    // program waits for.
    _exit(writeFile("tamsel-cpu-hog.quit", "quit\n") ? 0 : 2);
}
