// I2C buses with reference-counted adapters, devices created on them, one driver that binds to them, and
// transfers answered by the test's register devices.
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/StandInParts.h"
#include "platform/kernel/include/linux/errno.h"
#include "platform/kernel/include/linux/i2c.h"

namespace platform::kernel {
namespace {

// One bus. The module is handed the address of its adapter, and that address identifies the bus.
// The bus also holds the module's reference count, register devices by address, and results the
// test queued to replace real transfers, used oldest first.
struct I2cBus {
    struct i2c_adapter adapter = {};
    int references = 0;
    std::map<std::uint16_t, std::unique_ptr<I2cRegisterDevice>> devices;
    std::deque<int> injectedResults;
};

// One created device: the client struct handed to the module, and the state a test reads back
// through i2cDevices.
struct ClientRecord {
    std::unique_ptr<struct i2c_client> client; // kept until the next load, so a late use is caught
    I2cDeviceState state;
};

// Adapter pointers handed to the module stay valid until resetI2cSettings clears this map.
std::map<int, std::unique_ptr<I2cBus>> i2cBuses;
// Records are only appended during a load and cleared at the start of the next one. Each record is
// heap-held, so record pointers and indexes stay valid while probes and removes run without the
// lock.
std::vector<std::unique_ptr<ClientRecord>> clientRecords;
// Only one driver can be registered at a time, and every device is matched against it.
struct i2c_driver* boundDriver = nullptr;
int driverRegistrationError = 0;

I2cBus* busOfAdapter(const struct i2c_adapter* adapter) {
    for (auto& [number, bus] : i2cBuses) {
        if (&bus->adapter == adapter) return bus.get();
    }
    return nullptr;
}

// The bus, which the module must hold a reference of for `call`.
I2cBus* heldBus(const struct i2c_adapter* adapter, const char* call) {
    I2cBus* bus = busOfAdapter(adapter);
    // Zero references also faults, so a use after the module has put its last reference is caught;
    // callers then treat the bus as absent.
    if (bus == nullptr || bus->references == 0) {
        internal::fault(std::string(call) + " on an adapter the module does not hold");
        return nullptr;
    }
    return bus;
}

ClientRecord* recordOfClient(const struct i2c_client* client) {
    for (auto& record : clientRecords) {
        // Deleted records are skipped, so a client that was already unregistered is not found, and
        // a second unregister of it faults.
        if (record->client.get() == client && !record->state.deleted) return record.get();
    }
    return nullptr;
}

const struct i2c_device_id* matchingId(const struct i2c_driver* driver, const std::string& type) {
    // The id table ends at an entry with an empty name, and a null table matches nothing.
    for (const struct i2c_device_id* id = driver->id_table; id != nullptr && id->name[0] != '\0'; ++id) {
        if (type == id->name) return id;
    }
    return nullptr;
}

std::string driverName(const struct i2c_driver* driver) {
    return driver->driver.name != nullptr ? driver->driver.name : "(unnamed driver)";
}

// Binds the device when the registered driver's table names it. Runs the probe without the state lock.
void bindClient(ClientRecord& record) {
    struct i2c_driver* driver = nullptr;
    const struct i2c_device_id* id = nullptr;
    {
        std::lock_guard lock(internal::stateLock());
        // A device that is already bound, deleted, or whose type is not in the table is left
        // alone. A failed probe leaves the device unbound until the driver registers again.
        if (boundDriver == nullptr || record.state.bound || record.state.deleted) return;
        driver = boundDriver;
        id = matchingId(driver, record.state.type);
        if (id == nullptr) return;
    }
    const int result = driver->probe(record.client.get(), id);
    internal::journal("probe " + record.state.deviceName + " = " + std::to_string(result));
    std::lock_guard lock(internal::stateLock());
    record.state.bound = result == 0;
}

void unbindClient(ClientRecord& record) {
    struct i2c_driver* driver = nullptr;
    {
        std::lock_guard lock(internal::stateLock());
        if (!record.state.bound) return;
        driver = boundDriver;
    }
    // remove may be null; either way the device is journaled and marked unbound.
    if (driver != nullptr && driver->remove != nullptr) driver->remove(record.client.get());
    internal::journal("remove " + record.state.deviceName);
    std::lock_guard lock(internal::stateLock());
    record.state.bound = false;
}

// Builds the journal text. A read appears as " r <len>", a write as " w" followed by each byte in
// two-digit hex, and messages are joined by ";". For example, a write of 0x10 followed by a 2-byte
// read gives " w 10; r 2".
std::string describeMessages(const struct i2c_msg* msgs, int num) {
    std::string text;
    for (int index = 0; index < num; ++index) {
        const struct i2c_msg& message = msgs[index];
        if (index > 0) text += ";";
        if ((message.flags & I2C_M_RD) != 0) {
            text += " r " + std::to_string(message.len);
            continue;
        }
        text += " w";
        for (unsigned byte = 0; byte < message.len; ++byte) {
            char hex[4];
            std::snprintf(hex, sizeof(hex), " %02x", message.buf[byte]);
            text += hex;
        }
    }
    return text;
}

// Every message of the transfer against the bus's devices; the number of messages or an error.
int transferOnBus(I2cBus& bus, struct i2c_msg* msgs, int num) {
    for (int index = 0; index < num; ++index) {
        struct i2c_msg& message = msgs[index];
        const auto found = bus.devices.find(message.addr);
        // An absent or non-acknowledging address stops the transfer with -ENXIO, and the earlier
        // messages of the transfer have already taken effect.
        if (found == bus.devices.end() || !found->second->acknowledges) return -ENXIO;
        I2cRegisterDevice& device = *found->second;
        const bool read = (message.flags & I2C_M_RD) != 0;
        // The first byte of a write sets the register pointer and later bytes store from there;
        // reads continue from the pointer, and both advance it. For example, writing 10 AB CD logs
        // (0x10,0xAB) and (0x11,0xCD), and a following 1-byte read returns register 0x12.
        for (unsigned byte = 0; byte < message.len; ++byte) {
            if (read) {
                message.buf[byte] = device.registers[device.pointer++];
            } else if (byte == 0) {
                device.pointer = message.buf[0];
            } else {
                device.writes.emplace_back(device.pointer, message.buf[byte]);
                // Every write is logged in writes, but the register itself changes only when the
                // device is writable.
                if (device.writable) device.registers[device.pointer] = message.buf[byte];
                ++device.pointer;
            }
        }
    }
    // On success the result is the number of messages, as i2c_transfer returns.
    return num;
}

void i2cLeaks(std::vector<std::string>& report) {
    std::lock_guard lock(internal::stateLock());
    for (const auto& [number, bus] : i2cBuses) {
        if (bus->references > 0) {
            report.push_back("I2C adapter " + std::to_string(number) + ": " +
                             std::to_string(bus->references) + " reference(s) not put");
        }
    }
    for (const auto& record : clientRecords) {
        if (!record->state.deleted)
            report.push_back("I2C device " + record->state.deviceName + " not unregistered");
    }
    if (boundDriver != nullptr) report.push_back("I2C driver " + driverName(boundDriver) + " not deleted");
}

// At unload, the module's references and the driver binding are forgotten, and every device is
// marked deleted without calling remove; the client structs stay allocated until the next load
// begins.
void endI2cLoad() {
    std::lock_guard lock(internal::stateLock());
    for (auto& [number, bus] : i2cBuses)
        bus->references = 0;
    for (auto& record : clientRecords) {
        record->state.bound = false;
        record->state.deleted = true;
    }
    boundDriver = nullptr;
}

void beginI2cLoad() {
    std::lock_guard lock(internal::stateLock());
    clientRecords.clear();
}

void resetI2cSettings() {
    std::lock_guard lock(internal::stateLock());
    // The buses, their devices and queued results, and the forced driver error are cleared only by
    // this full reset.
    i2cBuses.clear();
    driverRegistrationError = 0;
}

} // namespace

namespace internal {
const Part i2cPart = {i2cLeaks, endI2cLoad, beginI2cLoad, resetI2cSettings};
} // namespace internal

void addI2cBus(int bus) {
    std::lock_guard lock(internal::stateLock());
    auto& entry = i2cBuses[bus];
    // Adding an existing bus keeps it as it is, with its devices and references.
    if (!entry) {
        entry = std::make_unique<I2cBus>();
        entry->adapter.nr = bus;
    }
}

I2cRegisterDevice& addI2cDevice(int bus, std::uint16_t address) {
    addI2cBus(bus);
    std::lock_guard lock(internal::stateLock());
    auto& device = i2cBuses[bus]->devices[address];
    // The same address returns the same device, so a test can add it and then set its registers.
    if (!device) device = std::make_unique<I2cRegisterDevice>();
    return *device;
}

void injectTransferResult(int bus, int result) {
    addI2cBus(bus);
    std::lock_guard lock(internal::stateLock());
    // Each queued result answers one later i2c_transfer on this bus in place of its devices,
    // oldest first.
    i2cBuses[bus]->injectedResults.push_back(result);
}

int adapterReferences(int bus) {
    std::lock_guard lock(internal::stateLock());
    const auto found = i2cBuses.find(bus);
    return found == i2cBuses.end() ? 0 : found->second->references;
}

void failI2cDriverRegistration(int error) {
    std::lock_guard lock(internal::stateLock());
    driverRegistrationError = error;
}

std::vector<I2cDeviceState> i2cDevices() {
    std::lock_guard lock(internal::stateLock());
    std::vector<I2cDeviceState> states;
    for (const auto& record : clientRecords)
        states.push_back(record->state);
    return states;
}

} // namespace platform::kernel

extern "C" struct i2c_adapter* i2c_get_adapter(int nr) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    const auto found = i2cBuses.find(nr);
    // A missing bus gives null without a fault; each successful get adds one reference, which the
    // module must put.
    if (found == i2cBuses.end()) return nullptr;
    ++found->second->references;
    return &found->second->adapter;
}

extern "C" void i2c_put_adapter(struct i2c_adapter* adapter) {
    using namespace platform::kernel;
    if (adapter == nullptr) return;
    std::lock_guard lock(internal::stateLock());
    I2cBus* bus = heldBus(adapter, "i2c_put_adapter");
    // A put on a bus with no references is reported and ignored, so the count never goes below
    // zero.
    if (bus != nullptr) --bus->references;
}

extern "C" struct i2c_client* i2c_new_device(struct i2c_adapter* adapter, struct i2c_board_info const* info) {
    using namespace platform::kernel;
    char address[8];
    // The 8-byte buffer fits the "0x" prefix, up to four hex digits and the terminator; address
    // 0x48 gives "0x48".
    std::snprintf(address, sizeof(address), "0x%02x", info->addr);
    internal::sleepingCall("i2c_new_device", std::to_string(adapter != nullptr ? adapter->nr : -1) + " " +
                                                 info->type + " " + address + internal::heldMutexes());
    ClientRecord* record = nullptr;
    {
        std::lock_guard lock(internal::stateLock());
        I2cBus* bus = heldBus(adapter, "i2c_new_device");
        // A null or unheld adapter is reported by heldBus and gives a null client.
        if (bus == nullptr) return nullptr;
        // An address already used by a live device on the same bus is refused with a kernel-style
        // log line rather than a fault.
        for (const auto& other : clientRecords) {
            if (!other->state.deleted && other->state.bus == adapter->nr &&
                other->state.address == info->addr) {
                internal::logLine("<3>i2c-" + std::to_string(adapter->nr) + ": address " + address +
                                  " already in use");
                return nullptr;
            }
        }
        auto created = std::make_unique<ClientRecord>();
        created->client = std::make_unique<struct i2c_client>();
        struct i2c_client& client = *created->client;
        client.flags = info->flags;
        client.addr = info->addr;
        // %.* limits the read to the size of info->type, so a type that fills the field without a
        // terminator is cut at the field's size.
        std::snprintf(client.name, sizeof(client.name), "%.*s", static_cast<int>(sizeof(info->type)),
                      info->type);
        client.adapter = adapter;
        char deviceName[16];
        // The device name is the bus number, a dash and a four-digit hex address: bus 1 at address
        // 0x48 gives "1-0048".
        std::snprintf(deviceName, sizeof(deviceName), "%d-%04x", adapter->nr, info->addr);
        created->state = I2cDeviceState{client.name, deviceName, adapter->nr, info->addr, false, false};
        // init_name points into the record's own string, which lives as long as the record does.
        client.dev.init_name = created->state.deviceName.c_str();
        record = created.get();
        clientRecords.push_back(std::move(created));
    }
    // Binding runs after the lock is released, and the client is returned even when no driver
    // matches or the probe fails.
    bindClient(*record);
    return record->client.get();
}

extern "C" void i2c_unregister_device(struct i2c_client* client) {
    using namespace platform::kernel;
    ClientRecord* record = nullptr;
    {
        std::lock_guard lock(internal::stateLock());
        // The record is looked up first so the sleeping-call check can name the device.
        record = recordOfClient(client);
    }
    internal::sleepingCall("i2c_unregister_device",
                           (record != nullptr ? record->state.deviceName : "(unknown)") +
                               internal::heldMutexes());
    if (record == nullptr) {
        internal::fault("i2c_unregister_device of a device that does not exist");
        return;
    }
    // remove runs before the record is marked deleted, so during remove the client still counts as
    // live.
    unbindClient(*record);
    std::lock_guard lock(internal::stateLock());
    record->state.deleted = true;
}

extern "C" int i2c_register_driver(struct module*, struct i2c_driver* driver) {
    using namespace platform::kernel;
    internal::sleepingCall("i2c_register_driver", driverName(driver));
    std::size_t count = 0;
    {
        std::lock_guard lock(internal::stateLock());
        // A forced error returns before anything is recorded, leaving no driver bound.
        if (driverRegistrationError != 0) return driverRegistrationError;
        if (boundDriver != nullptr) {
            internal::fault("i2c_register_driver while " + driverName(boundDriver) + " is registered");
            return -EBUSY;
        }
        boundDriver = driver;
        // Only devices that existed at registration are probed in this loop; a device created
        // later is bound by i2c_new_device itself.
        count = clientRecords.size();
    }
    for (std::size_t index = 0; index < count; ++index)
        bindClient(*clientRecords[index]);
    return 0;
}

extern "C" void i2c_del_driver(struct i2c_driver* driver) {
    using namespace platform::kernel;
    internal::sleepingCall("i2c_del_driver", driverName(driver));
    std::size_t count = 0;
    {
        std::lock_guard lock(internal::stateLock());
        // Deleting a driver that is not the registered one is reported and changes nothing.
        if (driver != boundDriver) {
            internal::fault("i2c_del_driver of " + driverName(driver) + ", not registered");
            return;
        }
        count = clientRecords.size();
    }
    // Each bound device's remove runs before boundDriver is cleared, because unbindClient reaches
    // remove through boundDriver.
    for (std::size_t index = 0; index < count; ++index)
        unbindClient(*clientRecords[index]);
    std::lock_guard lock(internal::stateLock());
    boundDriver = nullptr;
}

extern "C" int i2c_transfer(struct i2c_adapter* adapter, struct i2c_msg* msgs, int num) {
    using namespace platform::kernel;
    internal::mightSleep("i2c_transfer");
    // The result stays -EINVAL when the module does not hold the adapter.
    int result = -EINVAL;
    {
        std::lock_guard lock(internal::stateLock());
        I2cBus* bus = heldBus(adapter, "i2c_transfer");
        // A queued result replaces the whole transfer: the devices see nothing, and read buffers
        // keep their previous contents.
        if (bus != nullptr && !bus->injectedResults.empty()) {
            result = bus->injectedResults.front();
            bus->injectedResults.pop_front();
        } else if (bus != nullptr) {
            result = transferOnBus(*bus, msgs, num);
        }
    }
    // Written after the transfer, so a read's line follows the data it read.
    internal::journal("i2c_transfer " + std::to_string(adapter != nullptr ? adapter->nr : -1) + ":" +
                      describeMessages(msgs, num) + " = " + std::to_string(result));
    return result;
}
