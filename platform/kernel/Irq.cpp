// Interrupt handlers on GPIO lines' interrupts; the test fires them as an edge on the line would.
#include <cstdio>
#include <map>

#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/StandInParts.h"
#include "platform/kernel/include/linux/errno.h"
#include "platform/kernel/include/linux/interrupt.h"

namespace platform::kernel {
namespace {

// Holds the state tests can read, together with the primary handler that fireIrq calls.
struct IrqHandler {
    IrqState state;
    irq_handler_t handler = nullptr;
};

// Keyed by IRQ number, so each line holds at most one handler; a second request for the same line
// gets -EBUSY.
std::map<unsigned, IrqHandler> irqHandlers;
int irqRequestError = 0;

void irqLeaks(std::vector<std::string>& report) {
    std::lock_guard lock(internal::stateLock());
    for (const auto& [irq, handler] : irqHandlers) {
        // Every entry still in the map was requested and not freed.
        report.push_back("IRQ " + std::to_string(irq) + " (" + handler.state.name + ") not freed");
    }
}

void forgetIrqHandlers() {
    std::lock_guard lock(internal::stateLock());
    irqHandlers.clear();
}

void resetIrqSettings() {
    std::lock_guard lock(internal::stateLock());
    irqRequestError = 0;
}

} // namespace

namespace internal {
// forgetIrqHandlers empties the map, and the start-of-load hook has nothing to do.
const Part irqPart = {irqLeaks, forgetIrqHandlers, [] {}, resetIrqSettings};
} // namespace internal

std::vector<IrqState> requestedIrqs() {
    std::lock_guard lock(internal::stateLock());
    std::vector<IrqState> states;
    for (const auto& [irq, handler] : irqHandlers)
        states.push_back(handler.state);
    return states;
}

void failIrqRequest(int error) {
    std::lock_guard lock(internal::stateLock());
    irqRequestError = error;
}

std::optional<int> fireIrq(unsigned irq) {
    irq_handler_t handler = nullptr;
    void* deviceId = nullptr;
    {
        std::lock_guard lock(internal::stateLock());
        const auto found = irqHandlers.find(irq);
        if (found == irqHandlers.end()) return std::nullopt;
        // The handler and device id are copied under the lock, and the handler then runs without
        // the lock held.
        handler = found->second.handler;
        deviceId = found->second.state.deviceId;
    }
    // The flag stays set only for the handler's call, so sleeping calls made inside the handler
    // are recognised as made in interrupt context.
    internal::setInterruptContext(true);
    const irqreturn_t result = handler(static_cast<int>(irq), deviceId);
    internal::setInterruptContext(false);
    return static_cast<int>(result);
}

} // namespace platform::kernel

extern "C" int request_threaded_irq(unsigned int irq, irq_handler_t handler, irq_handler_t thread_fn,
                                    unsigned long flags, const char* name, void* dev_id) {
    using namespace platform::kernel;
    char flagText[16];
    // The 16-byte buffer holds flags as hex, e.g. 0x2003 becomes "0x2003".
    std::snprintf(flagText, sizeof(flagText), "0x%lx", flags);
    internal::sleepingCall("request_threaded_irq",
                           std::to_string(irq) + " " + flagText + " " + (name != nullptr ? name : "(null)"));
    if (handler == nullptr) {
        // Only the primary handler is stored and run; thread_fn is kept just as a flag in the
        // state.
        internal::fault(
            "request_threaded_irq without a primary handler: the stand-in runs primary handlers only");
        return -EINVAL;
    }
    // Only IRQs that map to a GPIO line can be requested.
    if (internal::gpioOfIrq(irq) < 0) return -EINVAL;
    std::lock_guard lock(internal::stateLock());
    // An injected error takes precedence over the busy check and leaves no entry behind.
    if (irqRequestError != 0) return irqRequestError;
    if (irqHandlers.count(irq) != 0) return -EBUSY;
    IrqHandler& entry = irqHandlers[irq];
    entry.state = IrqState{irq, flags, name != nullptr ? name : "", thread_fn != nullptr, dev_id};
    entry.handler = handler;
    return 0;
}

extern "C" void free_irq(unsigned int irq, void* dev_id) {
    using namespace platform::kernel;
    internal::sleepingCall("free_irq", std::to_string(irq));
    std::lock_guard lock(internal::stateLock());
    const auto found = irqHandlers.find(irq);
    if (found == irqHandlers.end()) {
        internal::fault("free_irq of IRQ " + std::to_string(irq) + ", not requested");
        return;
    }
    // The device id must be the one given at request time; on a mismatch the handler stays
    // requested.
    if (found->second.state.deviceId != dev_id) {
        internal::fault("free_irq of IRQ " + std::to_string(irq) + " with another device id");
        return;
    }
    irqHandlers.erase(found);
}
