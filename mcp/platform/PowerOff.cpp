/*
 * Carries out a power-off request: console builds signal process 1, and other builds write a
 * marker file whose path comes from the environment or a default.
 */
#include "mcp/platform/PowerOff.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#if TAMSEL_MCP_CONSOLE_DEVICES
#include <csignal>
#endif

namespace zund::tamsel::platform {
namespace {

#if TAMSEL_MCP_CONSOLE_DEVICES
// Process 1 of the console powers it off on SIGUSR2; the result is of no use to anyone.
class InitSignalPowerOff final : public PowerOff {
public:
    void powerOff() override { kill(1, SIGUSR2); }
};
#endif

} // namespace

MarkerFilePowerOff::MarkerFilePowerOff(std::string markerPath) : markerPath_(std::move(markerPath)) {}

void MarkerFilePowerOff::powerOff() {
    // Close-on-exec keeps the descriptor out of any program started later; a failed open ends the
    // request without any report.
    const int file = open(markerPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return;
    static constexpr char kLine[] = "power off\n";
    // A short or failed write goes unreported; the open above has already created or truncated the
    // file.
    [[maybe_unused]] const ssize_t written = write(file, kLine, sizeof kLine - 1);
    close(file);
}

std::unique_ptr<PowerOff> makeDevicePowerOff() {
#if TAMSEL_MCP_CONSOLE_DEVICES
    return std::make_unique<InitSignalPowerOff>();
#else
    const char* marker = std::getenv("TAMSEL_POWER_OFF_MARKER");
    return std::make_unique<MarkerFilePowerOff>(
        marker != nullptr && *marker != '\0' ? marker : "/tmp/tamsel-mcp.power-off");
#endif
}

} // namespace zund::tamsel::platform
