#pragma once
// Our user-space stand-in of the kernel interfaces the console's kernel modules use (the C headers under
// platform/kernel/include). A test loads a module's object, plays the hardware around it (I2C buses and
// their devices, GPIO levels, interrupts, the passing of jiffies) and reads back what the module did: its
// calls in order, the input events it reported, the rules of the interfaces it broke, and what it still
// held after unloading.
//
// One module at a time. Objects of a load (I2C devices, input devices with their events) stay readable
// after the unload until the next load or reset().

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform::kernel {

// ---- What the stand-in saw ----

// Rules of the kernel interfaces the module broke: a mutex taken by the thread holding it or two mutexes
// taken in both orders, sleeping in interrupt context, an event on a device that is not registered, a
// release of something never acquired... A test expects none.
std::vector<std::string> faults();
// One line per call whose order tests check: I2C transfers with their results, sleeps, GPIO, interrupt,
// I2C device and driver, input device and device calls.
std::vector<std::string> journal();
void clearJournal();
// printk and dev_printk lines, each starting with its level ("<4>" for a warning).
std::vector<std::string> kernelLog();

// ---- The module ----

// As on the command line of a module load ("1,7" for an array); taken by every later load.
void setModuleParameter(const std::string& name, const std::string& value);
// Maps the module's object, sets the parameters, runs its init and returns init's result. A failed init
// leaves the module unloaded with its leftovers in leakReport(), as a failed module load does.
int loadModule(const std::string& path);
// Runs the module's exit, takes the leak report and unmaps the module.
void unloadModule();
bool moduleLoaded();
// What the module still held after its last unload or failed load: adapter references, GPIOs, I2C devices,
// input devices, devices, interrupts, pending work, drivers, mutexes. Empty when it cleaned up.
std::vector<std::string> leakReport();
// The values of a module information tag ("license", "description", "alias", "parm") of the last module.
std::vector<std::string> moduleInfo(const std::string& tag);
// A parameter's mode; std::nullopt when the module has no parameter of that name.
std::optional<unsigned> parameterMode(const std::string& name);
// The parameter's file of the loaded module: std::nullopt or false when its mode hides it from reading or
// writing, or when the value does not parse.
std::optional<std::string> readParameter(const std::string& name);
bool writeParameter(const std::string& name, const std::string& value);
// Forgets what the tests set and what the last module left; no module may be loaded.
void reset();

// ---- I2C ----

// A device on a bus as most small I2C devices are: 256 registers behind a register pointer. A write
// message sets the pointer with its first byte and writes the rest from there on; a read message reads
// from the pointer on. Both advance the pointer.
struct I2cRegisterDevice {
    std::array<std::uint8_t, 256> registers{};
    bool acknowledges = true; // false: every transfer to it fails with -ENXIO
    bool writable = true;     // false: writes are recorded in `writes` and leave the registers as they are
    std::uint8_t pointer = 0;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> writes; // (register, value), in order
};

void addI2cBus(int bus);
// The reference stays valid until reset().
I2cRegisterDevice& addI2cDevice(int bus, std::uint16_t address);
// The next transfer on the bus returns `result` (an error, or a count of messages) without reaching a device.
void injectTransferResult(int bus, int result);
int adapterReferences(int bus);
void failI2cDriverRegistration(int error);

struct I2cDeviceState {
    std::string type;       // "classic"
    std::string deviceName; // bus and address, "1-0052"
    int bus = 0;
    unsigned address = 0;
    bool bound = false;
    bool deleted = false;
};
// This load's devices, in the order they were created.
std::vector<I2cDeviceState> i2cDevices();

// ---- GPIO and interrupts ----

void setGpio(unsigned gpio, int level);
// Another driver holds the line: requesting it fails with -EBUSY.
void holdGpioElsewhere(unsigned gpio);
void failGpioDirection(unsigned gpio, int error);
void failGpioDebounce(unsigned gpio, int error);
// The line can raise no interrupt: its __gpio_to_irq is negative.
void gpioWithoutIrq(unsigned gpio);

struct GpioState {
    bool requested = false;
    std::string label;
    bool input = false;
    std::optional<unsigned> debounce;
};
GpioState gpioState(unsigned gpio);

struct IrqState {
    unsigned irq = 0;
    unsigned long flags = 0;
    std::string name;
    bool threadFunction = false;
    void* deviceId = nullptr;
};
// The interrupts requested and not freed.
std::vector<IrqState> requestedIrqs();
void failIrqRequest(int error);
// Runs the handler as the interrupt would, in interrupt context; its result, or std::nullopt when no
// handler is requested for `irq`.
std::optional<int> fireIrq(unsigned irq);

// ---- Input ----

struct InputEvent {
    unsigned type = 0;
    unsigned code = 0;
    int value = 0;
    bool operator==(const InputEvent&) const = default;
};
// "ABS_X -72", "BTN_MODE 1", "SYN_REPORT 0".
std::string describe(const InputEvent& event);
// How test frameworks print an event.
inline void PrintTo(const InputEvent& event, std::ostream* out) {
    *out << describe(event);
}

struct AbsAxis {
    int minimum = 0;
    int maximum = 0;
    int fuzz = 0;
    int flat = 0;
    bool operator==(const AbsAxis&) const = default;
};

enum class InputState { allocated, registered, unregistered, freed };

// What the device declared when it was registered, and every event reported while it was.
struct InputDevice {
    unsigned serial = 0; // counts the allocations of a load, from 1
    InputState state = InputState::allocated;
    bool polled = false;
    bool open = false;
    std::string name;
    std::string phys;
    std::uint16_t bustype = 0, vendor = 0, product = 0, version = 0;
    std::string parent; // the parent device's name
    std::set<unsigned> eventTypes;
    std::set<unsigned> keys;
    std::map<unsigned, AbsAxis> axes;
    unsigned pollInterval = 0; // milliseconds
    std::vector<InputEvent> events;
};
// This load's input devices, in the order they were allocated.
std::vector<InputDevice> inputDevices();
// The registered device of that name.
std::optional<InputDevice> inputDevice(const std::string& name);
// A reader opens the registered polled device of that name: its open runs. False when there is none.
bool openInputDevice(const std::string& name);
// One poll of the open polled device of that name. False when there is none.
bool pollInputDevice(const std::string& name);
void failInputAllocation(bool fail);
void failInputRegistration(int error);

// ---- Time and work ----

unsigned long jiffies();
// Moves time on; every delayed work that falls due runs on the work queue's thread, in time order, and
// has finished when this returns.
void advanceJiffies(unsigned long count);

// ---- Locks ----

// Every (held, then taken) pair of mutexes seen, by their names.
std::set<std::pair<std::string, std::string>> lockOrder();

// ---- Devices and their attribute files ----

void failDeviceRegistration(int error);
bool deviceRegistered(const std::string& name);
std::optional<unsigned> attributeMode(const std::string& device, const std::string& attribute);
// A read of the attribute's file (its show); std::nullopt when the device or attribute does not exist.
std::optional<std::string> readAttribute(const std::string& device, const std::string& attribute);
// A write of the attribute's file (its store); its result.
std::optional<long> writeAttribute(const std::string& device, const std::string& attribute,
                                   const std::string& text);

// ---- The SoC's platform configuration ----

// An item of script_get_item: type 3 is a pin whose GPIO number is `value`; another type carries `value`
// as its integer.
void setScriptItem(const std::string& mainKey, const std::string& subKey, int type, int value);

} // namespace platform::kernel
