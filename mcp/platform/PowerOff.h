#pragma once
// The last act of a shutdown. On the console process 1 powers off on SIGUSR2; that form is built only
// in console builds (TAMSEL_CONSOLE_DEVICES or TAMSEL_MCP_CONSOLE_DEVICES), so that a development machine
// is never signalled. Elsewhere the request leaves a marker file.
#include <atomic>
#include <memory>
#include <string>

namespace zund::tamsel::platform {

class PowerOff {
public:
    virtual ~PowerOff() = default;
    virtual void powerOff() = 0;
};

// Writes one line into a marker file (created or truncated).
class MarkerFilePowerOff final : public PowerOff {
public:
    explicit MarkerFilePowerOff(std::string markerPath);
    void powerOff() override;
    const std::string& markerPath() const { return markerPath_; }

private:
    std::string markerPath_;
};

// Counts the requests.
class FakePowerOff final : public PowerOff {
public:
    void powerOff() override { ++count; }
    std::atomic<int> count{0};
};

// The console form (SIGUSR2 to process 1) in console builds; otherwise a marker file, named by the
// TAMSEL_POWER_OFF_MARKER environment variable or "/tmp/tamsel-mcp.power-off".
std::unique_ptr<PowerOff> makeDevicePowerOff();

} // namespace zund::tamsel::platform
