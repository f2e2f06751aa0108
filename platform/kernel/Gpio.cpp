// GPIO lines 0 to 1023: levels and failures set by the test, requests, directions and debounce values set
// by the module. A line's interrupt number is its GPIO number plus a fixed base.
#include <map>

#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/StandInParts.h"
#include "platform/kernel/include/linux/errno.h"
#include "platform/kernel/include/linux/gpio.h"

namespace platform::kernel {
namespace {

// gpio_request, __gpio_get_value and __gpio_to_irq reject numbers from 1024 up.
constexpr unsigned gpioCount = 1024;
// The interrupt number is the GPIO number plus 64, in both directions: GPIO 5 is IRQ 69, and
// gpioOfIrq maps 69 back to 5.
constexpr int gpioIrqBase = 64;

// The errors the test sets are nonzero to make a call fail and are returned as given. They survive
// an unload and are cleared only by resetGpioLines.
struct GpioLine {
    // Set by the test.
    int level = 0;
    bool heldElsewhere = false;
    int directionError = 0;
    int debounceError = 0;
    bool withoutIrq = false;
    // Set by the module.
    GpioState state;
};

// Lines are created on first use by operator[], so any number the test never set reads as level 0
// with no failures.
std::map<unsigned, GpioLine> gpioLines;

void gpioLeaks(std::vector<std::string>& report) {
    std::lock_guard lock(internal::stateLock());
    for (const auto& [number, line] : gpioLines) {
        if (line.state.requested) {
            report.push_back("GPIO " + std::to_string(number) + " (" + line.state.label + ") not freed");
        }
    }
}

void forgetGpioRequests() {
    std::lock_guard lock(internal::stateLock());
    // Only the module's part of each line is cleared at unload; levels and forced failures stay
    // for the next load.
    for (auto& [number, line] : gpioLines)
        line.state = GpioState{};
}

void resetGpioLines() {
    std::lock_guard lock(internal::stateLock());
    gpioLines.clear();
}

// The line, which must be requested for `call`.
GpioLine& requestedLine(unsigned gpio, const char* call) {
    // A call on an unrequested line is reported but still goes ahead, so the caller gets the
    // line's configured result rather than an error.
    GpioLine& line = gpioLines[gpio];
    if (!line.state.requested)
        internal::fault(std::string(call) + " of GPIO " + std::to_string(gpio) + " not requested");
    return line;
}

} // namespace

namespace internal {
const Part gpioPart = {gpioLeaks, forgetGpioRequests, [] {}, resetGpioLines};
} // namespace internal

void setGpio(unsigned gpio, int level) {
    std::lock_guard lock(internal::stateLock());
    // Any nonzero level is stored as 1.
    gpioLines[gpio].level = level != 0 ? 1 : 0;
}

void holdGpioElsewhere(unsigned gpio) {
    std::lock_guard lock(internal::stateLock());
    gpioLines[gpio].heldElsewhere = true;
}

void failGpioDirection(unsigned gpio, int error) {
    std::lock_guard lock(internal::stateLock());
    gpioLines[gpio].directionError = error;
}

void failGpioDebounce(unsigned gpio, int error) {
    std::lock_guard lock(internal::stateLock());
    gpioLines[gpio].debounceError = error;
}

void gpioWithoutIrq(unsigned gpio) {
    std::lock_guard lock(internal::stateLock());
    gpioLines[gpio].withoutIrq = true;
}

GpioState gpioState(unsigned gpio) {
    std::lock_guard lock(internal::stateLock());
    // Uses find rather than operator[], so querying a line does not create it.
    const auto found = gpioLines.find(gpio);
    return found == gpioLines.end() ? GpioState{} : found->second.state;
}

namespace internal {

// The GPIO whose interrupt `irq` is, or -1.
int gpioOfIrq(unsigned irq) {
    std::lock_guard lock(stateLock());
    // The range is checked before subtracting so the unsigned difference cannot wrap. IRQ 10 is
    // below the base and gives -1; IRQ 1088 is 1024 past the base and also gives -1.
    if (irq < static_cast<unsigned>(gpioIrqBase) || irq - gpioIrqBase >= gpioCount) return -1;
    const auto found = gpioLines.find(irq - gpioIrqBase);
    // A line that was never touched still maps to its GPIO; only a line marked by gpioWithoutIrq
    // is refused.
    if (found != gpioLines.end() && found->second.withoutIrq) return -1;
    return static_cast<int>(irq - gpioIrqBase);
}

} // namespace internal
} // namespace platform::kernel

extern "C" int gpio_request(unsigned gpio, const char* label) {
    using namespace platform::kernel;
    // The journal line is written before the range check, so rejected requests appear in the
    // journal too.
    internal::journal("gpio_request " + std::to_string(gpio) + " " + (label != nullptr ? label : "(null)"));
    if (gpio >= gpioCount) return -EINVAL;
    std::lock_guard lock(internal::stateLock());
    GpioLine& line = gpioLines[gpio];
    // A line held elsewhere or already requested gives -EBUSY and keeps its current label.
    if (line.heldElsewhere || line.state.requested) return -EBUSY;
    line.state.requested = true;
    // A null label is stored as empty text.
    line.state.label = label != nullptr ? label : "";
    return 0;
}

extern "C" void gpio_free(unsigned gpio) {
    using namespace platform::kernel;
    internal::journal("gpio_free " + std::to_string(gpio));
    std::lock_guard lock(internal::stateLock());
    GpioLine& line = requestedLine(gpio, "gpio_free");
    // Freeing resets the direction and debounce along with the request, so the next request starts
    // from defaults.
    line.state = GpioState{};
}

extern "C" int gpio_direction_input(unsigned gpio) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    GpioLine& line = requestedLine(gpio, "gpio_direction_input");
    // On a forced failure the line's direction stays as it was.
    if (line.directionError != 0) return line.directionError;
    line.state.input = true;
    return 0;
}

extern "C" int gpio_set_debounce(unsigned gpio, unsigned debounce) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    GpioLine& line = requestedLine(gpio, "gpio_set_debounce");
    if (line.debounceError != 0) return line.debounceError;
    line.state.debounce = debounce;
    return 0;
}

// Reading needs no request: an interrupt's handler reads the line it was raised by.
extern "C" int __gpio_get_value(unsigned gpio) {
    using namespace platform::kernel;
    // An out-of-range read is reported and returns 0.
    if (gpio >= gpioCount) {
        internal::fault("__gpio_get_value of GPIO " + std::to_string(gpio) + ", which does not exist");
        return 0;
    }
    std::lock_guard lock(internal::stateLock());
    // operator[] creates the line if needed, so an unset line reads 0.
    return gpioLines[gpio].level;
}

extern "C" int __gpio_to_irq(unsigned gpio) {
    using namespace platform::kernel;
    if (gpio >= gpioCount) return -EINVAL;
    std::lock_guard lock(internal::stateLock());
    // Returns -ENXIO for a line the test marked as having no interrupt, matching the -1 that
    // gpioOfIrq gives for that line.
    if (gpioLines[gpio].withoutIrq) return -ENXIO;
    return static_cast<int>(gpio) + gpioIrqBase;
}
