#include "factory/audio-test/AudioLogger.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "factory/common/ChildProcess.h"
#include "platform/paths/DevicePath.h"

namespace zund::factory {
namespace {

constexpr const char* kAudioLog = "/var/lib/hallvex-ftm-audio-test-log.txt";
constexpr const char* kGpuLog = "/var/lib/hallvex-ftm-gpu-test-log.txt";
constexpr const char* kCpuLog = "/var/lib/hallvex-ftm-cpu-test-log.txt";
constexpr const char* kToneFile = "/opt/test/share/hallvex/audio/1KHZ_Sin.wav";
constexpr const char* kUtilisationFile = "/sys/kernel/debug/mali/utilization_gp_pp";
// After a failed playback: a missing tone file or device fails at once, and the log must not fill the
// flash as fast as it can be written.
constexpr unsigned kFailurePauseSeconds = 1;

// debugfs holds the GPU's utilisation; under a test's console root it would be mounted on a test folder.
bool mountsDebugfs() {
#if TAMSEL_CONSOLE_DEVICES
    return true;
#else
    const char* root = std::getenv("TAMSEL_ROOT");
    return root == nullptr || root[0] == '\0';
#endif
}

std::string timeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

void appendLine(const std::string& path, const std::string& line) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        std::fprintf(stderr, "error: cannot write %s - %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    if (write(descriptor, line.data(), line.size()) != ssize_t(line.size())) {
        std::fprintf(stderr, "error: cannot write %s - %s\n", path.c_str(), std::strerror(errno));
    }
    close(descriptor);
}

// The file's text without its trailing line feeds, as a shell's command substitution gives it; empty
// when it cannot be read.
std::string utilisation(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        std::fprintf(stderr, "error: cannot read %s - %s\n", path.c_str(), std::strerror(errno));
        return text;
    }
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

} // namespace

void runAudioLogger() {
    const std::string audioLog = platform::devicePath(kAudioLog);
    const std::string gpuLog = platform::devicePath(kGpuLog);
    const std::string toneFile = platform::devicePath(kToneFile);
    const std::string utilisationFile = platform::devicePath(kUtilisationFile);
    if (mountsDebugfs()) {
        runChild({"mount", {"-t", "debugfs", "none", "/sys/kernel/debug"}, ProgramLookup::searchPath, {}, {}});
    }
    const ChildRequest cpuUsage{"mpstat", {"-P", "ALL", "10"}, ProgramLookup::searchPath, {},
                                platform::devicePath(kCpuLog)};
    if (startChild(cpuUsage) < 0) std::fprintf(stderr, "error: failed starting mpstat - %s\n", std::strerror(errno));
    for (;;) {
        const int status = runChild({"aplay", {toneFile}, ProgramLookup::searchPath, {}, {}});
        const std::string time = timeOfDay();
        if (status == 0) {
            appendLine(audioLog, time + "  audio playback OK \n");
        } else {
            appendLine(audioLog, time + "  audio playback failed (status " + std::to_string(status) + ")\n");
        }
        appendLine(gpuLog, time + "  GPU-Usage  " + utilisation(utilisationFile) + "\n");
        sync();
        if (status != 0) sleep(kFailurePauseSeconds);
    }
}

} // namespace zund::factory
