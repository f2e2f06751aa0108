/*
 * Runs the GPU clock test. It empties the GPU log, looks up the register value for the requested
 * clock in MHz and checks the two-digit test time. It then writes the clock register through the
 * register write file, echoes the dump, and starts the graphics program with its output appended
 * to the log. The log is polled for the GL fault line until the deadline. The result is 1 when the
 * time passes with no fault; 0 for a bad clock or time or a logged fault; and -1 when a register
 * file is missing, the program cannot start or the log cannot be read.
 */
#include "factory/mb-test/GpuClockTest.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "factory/common/ChildProcess.h"
#include "factory/mb-test/SerialPort.h"
#include "platform/paths/DevicePath.h"

namespace zund::factory {
namespace {

struct ClockSetting {
    const char* megahertz;
    const char* registerValue;
};
// The clock must match one of these strings exactly: "408" matches, "408.0" does not.
constexpr ClockSetting kClockTable[] = {
    {"384", "0x01001F01"}, {"392", "0x01002001"}, {"408", "0x01002101"}, {"420", "0x01002201"},
    {"432", "0x01002301"}, {"444", "0x01002401"}, {"456", "0x01002501"}, {"468", "0x01002601"},
    {"480", "0x01002701"}, {"492", "0x01002801"}, {"504", "0x01002901"},
};

constexpr const char* kClockRegister = "0x01C20038";
constexpr const char* kRegisterWriteFile = "/sys/class/sunxi_dump/write";
constexpr const char* kRegisterDumpFile = "/sys/class/sunxi_dump/dump";
constexpr const char* kGraphicsProgram = "/opt/test/bin/gfxprobe";
constexpr const char* kGpuLog = "/var/lib/hallvex/log/gpu.log";
constexpr const char* kGlFault = "error: gl operation failed";
// How often the log is read again while the test runs.
constexpr auto kLogPollInterval = std::chrono::milliseconds(100);

// The seconds "01" to "99"; 0 for anything else, which no deadline could end sensibly.
int testSeconds(std::string_view seconds) {
    // "05" gives 5, while "5", "5a" and "100" give 0, and so does "00".
    if (seconds.size() != 2 || seconds[0] < '0' || seconds[0] > '9' || seconds[1] < '0' || seconds[1] > '9') {
        return 0;
    }
    return (seconds[0] - '0') * 10 + (seconds[1] - '0');
}

// Writes the text to a register file and sends what the file then reads back.
void accessRegister(SerialPort& port, const char* file, const std::string& text) {
    const std::string path = platform::devicePath(file);
    {
        // The inner scope closes the stream, so the write is flushed before the file is read back.
        std::ofstream out(path);
        out << text << '\n';
    }
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        port.send(line + "\n");
}

enum class LogState : uint8_t { clean, fault, unreadable };

LogState readGpuLog() {
    std::ifstream log(platform::devicePath(kGpuLog));
    if (!log) return LogState::unreadable;
    std::string line;
    while (std::getline(log, line)) {
        // The first line containing the fault ends the scan.
        if (line.find(kGlFault) != std::string::npos) return LogState::fault;
    }
    return LogState::clean;
}

} // namespace

int runGpuClockTest(SerialPort& port, std::string_view clock, std::string_view seconds) {
    // "w" truncates the log to empty, and "e" sets close-on-exec. An open failure is ignored, and
    // the deletion message is sent either way.
    std::FILE* emptied = std::fopen(platform::devicePath(kGpuLog).c_str(), "we");
    if (emptied != nullptr) std::fclose(emptied);
    port.send("Delete gpu.log!\n");

    const ClockSetting* setting = nullptr;
    for (const ClockSetting& row : kClockTable) {
        // The loop keeps the last match; since the clock strings differ, at most one row can
        // match.
        if (clock == row.megahertz) setting = &row;
    }
    if (setting == nullptr) {
        port.send("GPU Clock isn't set correct value!\n");
        return 0;
    }
    port.send("Fget GPU Clock!\n");
    const int testTime = testSeconds(seconds);
    if (testTime == 0) {
        port.send("GPU Test Time isn't set correct value!\n");
        return 0;
    }
    const std::string clockText(clock);
    port.send("GPU " + clockText + " Test Start!\n");
    // Both register files must exist before either one is written.
    for (const char* file : {kRegisterWriteFile, kRegisterDumpFile}) {
        if (access(platform::devicePath(file).c_str(), F_OK) != 0) {
            std::printf("%s isn't exist!\n", file);
            port.send(std::string(file) + " isn't exist!\n");
            return -1;
        }
    }
    accessRegister(port, kRegisterWriteFile, std::string(kClockRegister) + " " + setting->registerValue);
    accessRegister(port, kRegisterDumpFile, kClockRegister);

    ChildRequest graphics;
    graphics.program = platform::devicePath(kGraphicsProgram);
    // Output is appended to the log emptied above, and the error output goes with it, so the
    // program's messages reach the poll below.
    graphics.appendOutputTo = platform::devicePath(kGpuLog);
    graphics.errorOutput = ErrorOutput::withOutput;
    // Once started, the graphics program is neither waited for nor stopped by this function.
    if (startChild(graphics) < 0) {
        std::printf("start %s error! %s\n", kGraphicsProgram, std::strerror(errno));
        port.send("start gfxprobe error!\n");
        return -1;
    }

    // The timer is a deadline checked between readings of the log; the log is read once more when it has
    // passed, so that a fault logged just before counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(testTime);
    port.send("check_error_log: 1\n");
    for (;;) {
        // timeUp is taken before the read, so one more reading always follows the moment the
        // deadline passes.
        const bool timeUp = std::chrono::steady_clock::now() >= deadline;
        const LogState state = readGpuLog();
        // An unreadable log at any poll ends the test with -1.
        if (state == LogState::unreadable) {
            std::printf("open %s error!\n", kGpuLog);
            port.send("open " + std::string(kGpuLog) + " error!\n");
            port.send("Cannot find gpu.log file!\n");
            return -1;
        }
        if (state == LogState::fault) {
            std::printf("Find error log in gpu.log!\n");
            port.send("Find error log in gpu.log!\n");
            port.send("GPU " + clockText + " Test NG!\n");
            return 0;
        }
        if (timeUp) break;
        // Each sleep lasts at most 100 ms and never runs past the deadline: with 30 ms left, it
        // sleeps 30 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            kLogPollInterval, deadline - std::chrono::steady_clock::now()));
    }
    std::printf("GPU Test End!\n");
    port.send("GPU Test End!\n");
    port.send("check_error_log: 0\n");
    port.send("GPU " + clockText + " Test OK!\n");
    return 1;
}

} // namespace zund::factory
