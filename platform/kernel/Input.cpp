// Input devices and polled input devices. Every event a module reports is recorded on its device; the
// test opens and polls polled devices by hand, as a reader and the polling framework would.
#include <memory>

#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/StandInParts.h"
#include "platform/kernel/include/linux/errno.h"
#include "platform/kernel/include/linux/input-polldev.h"

namespace platform::kernel {
namespace {

// Each allocation gets one record holding the structures handed to the driver and the snapshot
// tests read back. The vector keeps every record of a load, freed ones included, so a pointer
// passed in later still finds its record.
struct InputRecord {
    // The structures are ours and stay allocated until the next load, so that a use after free is
    // recognised as one instead of reaching another device.
    std::unique_ptr<struct input_dev> device;
    // Set only for polled allocations; its input field points at the device above, so both
    // structures live and die with this record.
    std::unique_ptr<struct input_polled_dev> polled;
    InputDevice snapshot;
};

// In allocation order; cleared only by beginInputLoad, so a pointer from an earlier load never
// matches a new record.
std::vector<std::unique_ptr<InputRecord>> inputRecords;
bool inputAllocationFails = false;
int inputRegistrationError = 0;

// Indexed by the InputState value, so its order must follow the enum: allocated, registered,
// unregistered, freed.
const char* const inputStateNames[] = {"allocated", "registered", "unregistered", "freed"};

InputRecord* recordOfDevice(const struct input_dev* device) {
    for (auto& record : inputRecords) {
        if (record->device.get() == device) return record.get();
    }
    return nullptr;
}

InputRecord* recordOfPolled(const struct input_polled_dev* polled) {
    for (auto& record : inputRecords) {
        // The null check keeps a null argument from matching a plain device's record, whose polled
        // pointer is also null.
        if (record->polled && record->polled.get() == polled) return record.get();
    }
    return nullptr;
}

// The registered device of that name; the latest when several carry it.
InputRecord* registeredRecord(const std::string& name) {
    // Walks backwards so the most recent registration of a reused name wins.
    for (auto record = inputRecords.rbegin(); record != inputRecords.rend(); ++record) {
        if ((*record)->snapshot.state == InputState::registered && (*record)->snapshot.name == name) {
            return record->get();
        }
    }
    return nullptr;
}

std::string inputName(const InputRecord& record) {
    // Unnamed devices are told apart by serial, e.g. "input device 3" for the third allocation of
    // the load.
    if (!record.snapshot.name.empty()) return "\"" + record.snapshot.name + "\"";
    return "input device " + std::to_string(record.snapshot.serial);
}

std::string inputStateName(InputState state) {
    return inputStateNames[static_cast<int>(state)];
}

InputRecord& allocateRecord(bool polled) {
    auto record = std::make_unique<InputRecord>();
    record->device = std::make_unique<struct input_dev>();
    if (polled) {
        record->polled = std::make_unique<struct input_polled_dev>();
        record->polled->input = record->device.get();
    }
    // The serial is the record's 1-based position, so the first allocation after beginInputLoad
    // gets 1.
    record->snapshot.serial = static_cast<unsigned>(inputRecords.size()) + 1;
    record->snapshot.polled = polled;
    inputRecords.push_back(std::move(record));
    return *inputRecords.back();
}

std::set<unsigned> setBits(const unsigned long* bitmap, unsigned count) {
    std::set<unsigned> bits;
    // Checks each bit from 0 to count - 1 and keeps the set ones, e.g. bits 1 and 3 give {1, 3}.
    for (unsigned bit = 0; bit < count; ++bit) {
        if (test_bit(bit, bitmap)) bits.insert(bit);
    }
    return bits;
}

// What the driver declared, as registration fixes it.
void takeSnapshot(InputRecord& record) {
    const struct input_dev& device = *record.device;
    InputDevice& snapshot = record.snapshot;
    // Null strings from the driver become empty strings.
    snapshot.name = device.name != nullptr ? device.name : "";
    snapshot.phys = device.phys != nullptr ? device.phys : "";
    snapshot.bustype = device.id.bustype;
    snapshot.vendor = device.id.vendor;
    snapshot.product = device.id.product;
    snapshot.version = device.id.version;
    const struct device* parent = device.dev.parent;
    // Empty when there is no parent or the parent has no init_name.
    snapshot.parent = parent != nullptr && parent->init_name != nullptr ? parent->init_name : "";
    snapshot.eventTypes = setBits(device.evbit, EV_CNT);
    snapshot.keys = setBits(device.keybit, KEY_CNT);
    // Cleared first so that only axes whose absbit is set appear, each with the absinfo values the
    // driver left for it.
    snapshot.axes.clear();
    for (unsigned axis : setBits(device.absbit, ABS_CNT)) {
        const struct input_absinfo& info = device.absinfo[axis];
        snapshot.axes[axis] = AbsAxis{info.minimum, info.maximum, info.fuzz, info.flat};
    }
    // Only polled devices have an interval; plain devices keep 0.
    if (record.polled) snapshot.pollInterval = record.polled->poll_interval;
}

int registerRecord(InputRecord& record, const char* call) {
    // Registration is accepted only once, from the allocated state; a repeat or a late call
    // records a fault and gets -EINVAL.
    if (record.snapshot.state != InputState::allocated) {
        internal::fault(std::string(call) + " of " + inputName(record) + ", " +
                        inputStateName(record.snapshot.state));
        return -EINVAL;
    }
    // The snapshot and journal line are taken even when an error is injected, so tests see what
    // the driver tried to register.
    takeSnapshot(record);
    internal::journal(std::string(call) + " " + record.snapshot.name);
    // An injected error leaves the state allocated, which is the state freeRecord accepts, so the
    // driver's error path can free the device.
    if (inputRegistrationError != 0) return inputRegistrationError;
    record.snapshot.state = InputState::registered;
    return 0;
}

void unregisterRecord(InputRecord& record, const char* call) {
    // Journalled before the state check, so a misplaced unregistration still shows up in the call
    // order.
    internal::journal(std::string(call) + " " + record.snapshot.name);
    if (record.snapshot.state != InputState::registered) {
        internal::fault(std::string(call) + " of " + inputName(record) + ", " +
                        inputStateName(record.snapshot.state));
        return;
    }
    record.snapshot.state = InputState::unregistered;
    // An unregistered device has no reader left, so a later unregister or poll finds it closed.
    record.snapshot.open = false;
}

void freeRecord(InputRecord& record, const char* call) {
    const InputState state = record.snapshot.state;
    // A plain device is released by its unregistration; a polled device is freed after it.
    const bool mayFree =
        state == InputState::allocated || (record.polled && state == InputState::unregistered);
    if (!mayFree) {
        internal::fault(std::string(call) + " of " + inputName(record) + ", " + inputStateName(state));
        return;
    }
    record.snapshot.state = InputState::freed;
}

void inputLeaks(std::vector<std::string>& report) {
    std::lock_guard lock(internal::stateLock());
    for (const auto& record : inputRecords) {
        const InputState state = record->snapshot.state;
        // Matches the rule in freeRecord: a plain device is released once unregistered, and a
        // polled one only once freed.
        const bool released =
            state == InputState::freed || (!record->polled && state == InputState::unregistered);
        if (!released)
            report.push_back("input device " + inputName(*record) + " left " + inputStateName(state));
    }
}

void endInputLoad() {
    std::lock_guard lock(internal::stateLock());
    // Records stay readable after the unload; only their open flags are cleared.
    for (auto& record : inputRecords)
        record->snapshot.open = false;
}

void beginInputLoad() {
    std::lock_guard lock(internal::stateLock());
    // Destroying the records here also releases the structures of the previous load.
    inputRecords.clear();
}

void resetInputSettings() {
    std::lock_guard lock(internal::stateLock());
    inputAllocationFails = false;
    inputRegistrationError = 0;
}

struct EventName {
    unsigned type;
    unsigned code;
    const char* name;
};

// The codes the console's modules report.
const EventName eventNames[] = {
    {EV_SYN, SYN_REPORT, "SYN_REPORT"},
    {EV_ABS, ABS_X, "ABS_X"},
    {EV_ABS, ABS_Y, "ABS_Y"},
    {EV_ABS, ABS_Z, "ABS_Z"},
    {EV_ABS, ABS_RX, "ABS_RX"},
    {EV_ABS, ABS_RY, "ABS_RY"},
    {EV_ABS, ABS_RZ, "ABS_RZ"},
    {EV_KEY, KEY_POWER, "KEY_POWER"},
    {EV_KEY, BTN_A, "BTN_A"},
    {EV_KEY, BTN_B, "BTN_B"},
    {EV_KEY, BTN_X, "BTN_X"},
    {EV_KEY, BTN_Y, "BTN_Y"},
    {EV_KEY, BTN_TL, "BTN_TL"},
    {EV_KEY, BTN_TR, "BTN_TR"},
    {EV_KEY, BTN_TL2, "BTN_TL2"},
    {EV_KEY, BTN_TR2, "BTN_TR2"},
    {EV_KEY, BTN_SELECT, "BTN_SELECT"},
    {EV_KEY, BTN_START, "BTN_START"},
    {EV_KEY, BTN_MODE, "BTN_MODE"},
    {EV_KEY, BTN_TRIGGER_HAPPY1, "BTN_TRIGGER_HAPPY1"},
    {EV_KEY, BTN_TRIGGER_HAPPY2, "BTN_TRIGGER_HAPPY2"},
    {EV_KEY, BTN_TRIGGER_HAPPY3, "BTN_TRIGGER_HAPPY3"},
    {EV_KEY, BTN_TRIGGER_HAPPY4, "BTN_TRIGGER_HAPPY4"},
};

} // namespace

namespace internal {
// Hands this file's leak report, end-of-load and start-of-load hooks, and settings reset to the
// shared Part, in the same slot order as irqPart.
const Part inputPart = {inputLeaks, endInputLoad, beginInputLoad, resetInputSettings};
} // namespace internal

std::string describe(const InputEvent& event) {
    for (const EventName& entry : eventNames) {
        if (entry.type == event.type && entry.code == event.code)
            return entry.name + (" " + std::to_string(event.value));
    }
    // Codes missing from the table are shown as numbers, e.g. "type 4 code 5 0".
    return "type " + std::to_string(event.type) + " code " + std::to_string(event.code) + " " +
           std::to_string(event.value);
}

std::vector<InputDevice> inputDevices() {
    std::lock_guard lock(internal::stateLock());
    std::vector<InputDevice> devices;
    for (const auto& record : inputRecords)
        devices.push_back(record->snapshot);
    return devices;
}

std::optional<InputDevice> inputDevice(const std::string& name) {
    std::lock_guard lock(internal::stateLock());
    const InputRecord* record = registeredRecord(name);
    if (record == nullptr) return std::nullopt;
    return record->snapshot;
}

bool openInputDevice(const std::string& name) {
    struct input_polled_dev* polled = nullptr;
    {
        std::lock_guard lock(internal::stateLock());
        InputRecord* record = registeredRecord(name);
        // Only a registered polled device can be opened; plain devices are never opened here.
        if (record == nullptr || !record->polled) return false;
        // A second open of a device that is already open does not run the driver's open again.
        if (record->snapshot.open) return true;
        record->snapshot.open = true;
        polled = record->polled.get();
    }
    // The driver's open runs after the lock is released, so the driver code runs without the state
    // lock held.
    if (polled->open != nullptr) polled->open(polled);
    return true;
}

bool pollInputDevice(const std::string& name) {
    struct input_polled_dev* polled = nullptr;
    {
        std::lock_guard lock(internal::stateLock());
        InputRecord* record = registeredRecord(name);
        // Polling needs an earlier openInputDevice, as the framework polls only devices that have
        // a reader.
        if (record == nullptr || !record->polled || !record->snapshot.open) return false;
        polled = record->polled.get();
    }
    // poll was checked to be non-null when the device was registered.
    polled->poll(polled);
    return true;
}

void failInputAllocation(bool fail) {
    std::lock_guard lock(internal::stateLock());
    // While set, both allocation functions return nullptr and create no record.
    inputAllocationFails = fail;
}

void failInputRegistration(int error) {
    std::lock_guard lock(internal::stateLock());
    inputRegistrationError = error;
}

} // namespace platform::kernel

extern "C" struct input_dev* input_allocate_device(void) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    if (inputAllocationFails) return nullptr;
    return allocateRecord(false).device.get();
}

extern "C" void input_free_device(struct input_dev* dev) {
    using namespace platform::kernel;
    if (dev == nullptr) return;
    std::lock_guard lock(internal::stateLock());
    InputRecord* record = recordOfDevice(dev);
    // A polled device's input_dev belongs to its polled record and must go through the polled
    // calls instead.
    if (record == nullptr || record->polled) {
        internal::fault("input_free_device of a device not from input_allocate_device");
        return;
    }
    freeRecord(*record, "input_free_device");
}

extern "C" int input_register_device(struct input_dev* dev) {
    using namespace platform::kernel;
    // Checked before the lock is taken, so calling this in interrupt context is reported.
    internal::mightSleep("input_register_device");
    std::lock_guard lock(internal::stateLock());
    InputRecord* record = recordOfDevice(dev);
    if (record == nullptr || record->polled) {
        internal::fault("input_register_device of a device not from input_allocate_device");
        return -EINVAL;
    }
    return registerRecord(*record, "input_register_device");
}

extern "C" void input_unregister_device(struct input_dev* dev) {
    using namespace platform::kernel;
    internal::mightSleep("input_unregister_device");
    std::lock_guard lock(internal::stateLock());
    InputRecord* record = recordOfDevice(dev);
    if (record == nullptr || record->polled) {
        internal::fault("input_unregister_device of a device not from input_allocate_device");
        return;
    }
    unregisterRecord(*record, "input_unregister_device");
}

extern "C" void input_event(struct input_dev* dev, unsigned int type, unsigned int code, int value) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    InputRecord* record = recordOfDevice(dev);
    if (record == nullptr) {
        internal::fault("input_event on a device that was never allocated");
        return;
    }
    const InputEvent event{type, code, value};
    // Events are kept only while the device is registered; events before registration or after
    // unregistration are recorded as faults.
    if (record->snapshot.state != InputState::registered) {
        internal::fault("input_event " + describe(event) + " on " + inputName(*record) + ", " +
                        inputStateName(record->snapshot.state));
        return;
    }
    record->snapshot.events.push_back(event);
}

extern "C" void input_set_capability(struct input_dev* dev, unsigned int type, unsigned int code) {
    // Sets the type bit; only EV_KEY and EV_ABS codes also go into a code bitmap.
    __set_bit(type, dev->evbit);
    if (type == EV_KEY) __set_bit(code, dev->keybit);
    if (type == EV_ABS) __set_bit(code, dev->absbit);
}

extern "C" void input_set_abs_params(struct input_dev* dev, unsigned int axis, int min, int max, int fuzz,
                                     int flat) {
    struct input_absinfo& info = dev->absinfo[axis];
    info.minimum = min;
    info.maximum = max;
    info.fuzz = fuzz;
    info.flat = flat;
    // Marks EV_ABS and the axis, so the axis needs no separate input_set_capability call.
    __set_bit(EV_ABS, dev->evbit);
    __set_bit(axis, dev->absbit);
}

extern "C" struct input_polled_dev* input_allocate_polled_device(void) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    if (inputAllocationFails) return nullptr;
    return allocateRecord(true).polled.get();
}

extern "C" void input_free_polled_device(struct input_polled_dev* dev) {
    using namespace platform::kernel;
    if (dev == nullptr) return;
    std::lock_guard lock(internal::stateLock());
    InputRecord* record = recordOfPolled(dev);
    if (record == nullptr) {
        internal::fault("input_free_polled_device of a device not from input_allocate_polled_device");
        return;
    }
    freeRecord(*record, "input_free_polled_device");
}

extern "C" int input_register_polled_device(struct input_polled_dev* dev) {
    using namespace platform::kernel;
    internal::mightSleep("input_register_polled_device");
    std::lock_guard lock(internal::stateLock());
    InputRecord* record = recordOfPolled(dev);
    if (record == nullptr) {
        internal::fault("input_register_polled_device of a device not from input_allocate_polled_device");
        return -EINVAL;
    }
    // pollInputDevice calls poll without a check, so a missing poll function is refused at
    // registration.
    if (dev->poll == nullptr) {
        internal::fault("input_register_polled_device without a poll function");
        return -EINVAL;
    }
    return registerRecord(*record, "input_register_polled_device");
}

extern "C" void input_unregister_polled_device(struct input_polled_dev* dev) {
    using namespace platform::kernel;
    internal::mightSleep("input_unregister_polled_device");
    struct input_polled_dev* closing = nullptr;
    {
        std::lock_guard lock(internal::stateLock());
        InputRecord* record = recordOfPolled(dev);
        if (record == nullptr) {
            internal::fault(
                "input_unregister_polled_device of a device not from input_allocate_polled_device");
            return;
        }
        // The open flag is read before unregisterRecord clears it, to know whether a reader must
        // be closed.
        if (record->snapshot.open) closing = dev;
        unregisterRecord(*record, "input_unregister_polled_device");
    }
    // Polling has stopped; the framework closes the device for its reader.
    if (closing != nullptr && closing->close != nullptr) closing->close(closing);
}
