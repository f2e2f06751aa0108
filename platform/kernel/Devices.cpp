// Devices with reference counts and attribute files. A test reads and writes a registered device's
// attributes through their show and store, as a read or write of the sysfs file would.
#include <cstring>
#include <map>
#include <tuple>

#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/StandInParts.h"
#include "platform/kernel/include/linux/device.h"
#include "platform/kernel/include/linux/errno.h"

namespace platform::kernel {
namespace {

// Bookkeeping for one device, keyed by its struct device pointer. registered is set only by a
// successful device_register; references starts at 1 there and falls with device_unregister and
// put_device.
struct DeviceRecord {
    std::string name;
    bool registered = false;
    int references = 0;
};

// Records outlive the device's release. As a result, put_device on a released device finds a
// record with zero references and faults instead of running release a second time.
std::map<struct device*, DeviceRecord> deviceRecords;
int deviceRegistrationError = 0;

std::string nameOfDevice(const struct device* dev) {
    return dev->init_name != nullptr ? dev->init_name : "(unnamed device)";
}

// A linear search that skips unregistered records. If two registered devices share a name, the one
// with the lowest address wins, because std::map iterates in key order.
struct device* registeredDevice(const std::string& name) {
    for (auto& [dev, record] : deviceRecords) {
        if (record.registered && record.name == name) return dev;
    }
    return nullptr;
}

// The registered device's attribute of that name, with its device.
std::pair<struct device*, struct device_attribute*> findAttribute(const std::string& device,
                                                                  const std::string& attribute) {
    struct device* dev = registeredDevice(device);
    if (dev == nullptr || dev->groups == nullptr) return {nullptr, nullptr};
    // groups is a null-terminated array of groups, each holding a null-terminated attrs array; a
    // group whose attrs is null is skipped.
    for (const struct attribute_group* const* group = dev->groups; *group != nullptr; ++group) {
        for (struct attribute* const* entry = (*group)->attrs; entry != nullptr && *entry != nullptr;
             ++entry) {
            if (attribute == (*entry)->name) {
                // Every attribute of a device is the first member of its device_attribute.
                return {dev, reinterpret_cast<struct device_attribute*>(*entry)};
            }
        }
    }
    return {nullptr, nullptr};
}

// Drops one reference; the last one runs the device's release.
void dropReference(struct device* dev, DeviceRecord& record, const char* call) {
    // A drop with no reference left is reported and otherwise ignored, so the count never goes
    // negative.
    if (record.references == 0) {
        internal::fault(std::string(call) + " of " + record.name + " without a reference");
        return;
    }
    if (--record.references > 0) return;
    // Reaching zero without a release function is reported, and the record stays at zero
    // references.
    if (dev->release == nullptr) {
        internal::fault("device " + record.name + " released without a release function");
        return;
    }
    dev->release(dev);
}

// Reports a device still registered, or one that is unregistered but still has references; a
// registered device is reported once, whatever its count.
void deviceLeaks(std::vector<std::string>& report) {
    std::lock_guard lock(internal::stateLock());
    for (const auto& [dev, record] : deviceRecords) {
        if (record.registered) {
            report.push_back("device " + record.name + " registered");
        } else if (record.references > 0) {
            report.push_back("device " + record.name + ": " + std::to_string(record.references) +
                             " reference(s) not put");
        }
    }
}

// The module's devices may lie in its static data, unmapped after the unload.
void forgetDevices() {
    std::lock_guard lock(internal::stateLock());
    // Clearing drops the pointer keys, so no later lookup such as findAttribute reads through a
    // pointer into memory that is gone.
    deviceRecords.clear();
}

void resetDeviceSettings() {
    std::lock_guard lock(internal::stateLock());
    deviceRegistrationError = 0;
}

} // namespace

namespace internal {
// The hooks follow the same order as the other Part entries: leak report, unload cleanup, load
// start (nothing to do for devices), and settings reset.
const Part devicePart = {deviceLeaks, forgetDevices, [] {}, resetDeviceSettings};
} // namespace internal

// While nonzero, every later device_register returns this value as given, until
// resetDeviceSettings clears it.
void failDeviceRegistration(int error) {
    std::lock_guard lock(internal::stateLock());
    deviceRegistrationError = error;
}

bool deviceRegistered(const std::string& name) {
    std::lock_guard lock(internal::stateLock());
    return registeredDevice(name) != nullptr;
}

// The mode comes from the attribute itself, so it is known even for an attribute that has no show
// or store.
std::optional<unsigned> attributeMode(const std::string& device, const std::string& attribute) {
    std::lock_guard lock(internal::stateLock());
    const auto [dev, entry] = findAttribute(device, attribute);
    if (entry == nullptr) return std::nullopt;
    return entry->attr.mode;
}

std::optional<std::string> readAttribute(const std::string& device, const std::string& attribute) {
    struct device* dev = nullptr;
    struct device_attribute* entry = nullptr;
    {
        std::lock_guard lock(internal::stateLock());
        std::tie(dev, entry) = findAttribute(device, attribute);
    }
    // The lookup happens under the state lock, but show runs after the lock is released.
    if (entry == nullptr || entry->show == nullptr) return std::nullopt;
    // show gets a zeroed page of PAGE_SIZE bytes. A negative result, or one longer than the page,
    // gives nullopt; otherwise the page is cut to the returned length. For example, show writing
    // "1\n" and returning 2 gives "1\n".
    std::string page(PAGE_SIZE, '\0');
    const ssize_t length = entry->show(dev, entry, page.data());
    if (length < 0 || length > static_cast<ssize_t>(PAGE_SIZE)) return std::nullopt;
    page.resize(static_cast<std::size_t>(length));
    return page;
}

std::optional<long> writeAttribute(const std::string& device, const std::string& attribute,
                                   const std::string& text) {
    struct device* dev = nullptr;
    struct device_attribute* entry = nullptr;
    {
        std::lock_guard lock(internal::stateLock());
        std::tie(dev, entry) = findAttribute(device, attribute);
    }
    if (entry == nullptr || entry->store == nullptr) return std::nullopt;
    // A write reaches the store as a page of its own, ended by a zero byte.
    std::string page = text;
    // The store's result passes through unchanged: either its count of bytes consumed or a
    // negative error.
    return entry->store(dev, entry, page.c_str(), text.size());
}

} // namespace platform::kernel

extern "C" int device_register(struct device* dev) {
    using namespace platform::kernel;
    const std::string name = nameOfDevice(dev);
    internal::sleepingCall("device_register", name);
    std::lock_guard lock(internal::stateLock());
    // operator[] makes a fresh record for a new pointer. A record that is still registered or
    // still referenced is a double register, refused with -EEXIST and left unchanged.
    DeviceRecord& record = deviceRecords[dev];
    if (record.registered || record.references > 0) {
        internal::fault("device_register of " + name + ", registered or referenced already");
        return -EEXIST;
    }
    record.name = name;
    record.references = 1;
    // The reference is taken before the forced error is returned. After a failed register the
    // caller therefore still holds one reference: put_device drops it and runs release, and until
    // then deviceLeaks reports it.
    if (deviceRegistrationError != 0) return deviceRegistrationError;
    record.registered = true;
    return 0;
}

extern "C" void device_unregister(struct device* dev) {
    using namespace platform::kernel;
    const std::string name = nameOfDevice(dev);
    internal::sleepingCall("device_unregister", name);
    std::lock_guard lock(internal::stateLock());
    const auto found = deviceRecords.find(dev);
    if (found == deviceRecords.end() || !found->second.registered) {
        internal::fault("device_unregister of " + name + ", not registered");
        return;
    }
    // Registration ends before the reference is dropped, and dropReference runs release while the
    // state lock is still held.
    found->second.registered = false;
    dropReference(dev, found->second, "device_unregister");
}

extern "C" void put_device(struct device* dev) {
    using namespace platform::kernel;
    // A null device is ignored, as the kernel's put_device does.
    if (dev == nullptr) return;
    internal::journal("put_device " + nameOfDevice(dev));
    std::lock_guard lock(internal::stateLock());
    const auto found = deviceRecords.find(dev);
    // Only a pointer never seen since the last forget faults here. A device that was already
    // released still has a record, so it faults in dropReference instead.
    if (found == deviceRecords.end()) {
        internal::fault("put_device of " + nameOfDevice(dev) + ", never registered");
        return;
    }
    dropReference(dev, found->second, "put_device");
}
