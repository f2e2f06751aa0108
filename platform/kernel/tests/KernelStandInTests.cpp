// The stand-in's own checks, which the module tests lean on: a misuse of a kernel interface becomes a
// fault, what a module keeps at unload is reported, and every load starts from fresh static data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/tests/ProgramFolder.h"
#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/include/linux/delay.h"
#include "platform/kernel/include/linux/device.h"
#include "platform/kernel/include/linux/gpio.h"
#include "platform/kernel/include/linux/i2c.h"
#include "platform/kernel/include/linux/input.h"
#include "platform/kernel/include/linux/interrupt.h"
#include "platform/kernel/include/linux/mutex.h"
#include "platform/kernel/include/linux/workqueue.h"

namespace {

namespace kernel = platform::kernel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class KernelStandIn : public ::testing::Test {
protected:
    void SetUp() override { kernel::reset(); }
    void TearDown() override { kernel::reset(); }

    static std::string leakyModule() { return zund::besideProgram(LEAKY_MODULE); }
};

// These have static storage. Their names ("first", "second", "lone") are what the expected fault
// texts quote.
struct mutex firstLock = {"first"};
struct mutex secondLock = {"second"};
// Zero-filled and never passed to INIT_DELAYED_WORK, so scheduling it is the misuse being checked.
struct delayed_work neverInitialised = {};
// Positional initialiser in the field order of struct device: parent, init_name, groups, release,
// driver_data.
struct device loneDevice = {nullptr, "lone", nullptr, nullptr, nullptr};

// Both handlers do something interrupt context forbids. They run only through fireHandler.
irqreturn_t sleepingHandler(int, void*) {
    usleep_range(10, 20);
    return IRQ_HANDLED;
}

irqreturn_t lockingHandler(int, void*) {
    mutex_lock(&firstLock);
    mutex_unlock(&firstLock);
    return IRQ_HANDLED;
}

void fireHandler(irq_handler_t handler) {
    const int irq = __gpio_to_irq(5);
    request_threaded_irq(static_cast<unsigned>(irq), handler, nullptr, 0, "test irq", nullptr);
    kernel::fireIrq(static_cast<unsigned>(irq));
    free_irq(static_cast<unsigned>(irq), nullptr);
}

// Callers keep using the returned pointer after input_unregister_device, which also releases the
// device; that later use is the misuse.
struct input_dev* registeredInput(const char* name) {
    struct input_dev* device = input_allocate_device();
    device->name = name;
    input_register_device(device);
    return device;
}

TEST_F(KernelStandIn, MisusesOfTheKernelInterfacesAreFaults) {
    struct Case {
        std::string what;
        std::function<void()> misuse;
        std::string fault;
    };
    // Each row is one misuse, and the row expects exactly one fault whose text contains `fault`.
    const Case cases[] = {
        {"a mutex taken by its holder",
         [] {
             mutex_lock(&firstLock);
             mutex_lock(&firstLock);
             mutex_unlock(&firstLock);
         },
         "first taken by the thread that holds it"},
        {"two mutexes taken in both orders",
         [] {
             // The first pair records first before second; the reversed pair below is reported
             // even though it runs on one thread and never deadlocks.
             mutex_lock(&firstLock);
             mutex_lock(&secondLock);
             mutex_unlock(&secondLock);
             mutex_unlock(&firstLock);
             mutex_lock(&secondLock);
             mutex_lock(&firstLock);
             mutex_unlock(&firstLock);
             mutex_unlock(&secondLock);
         },
         "second then first, elsewhere first then second"},
        {"a mutex given back by a thread that does not hold it", [] { mutex_unlock(&firstLock); },
         "first not held"},
        {"sleeping in an interrupt handler", [] { fireHandler(sleepingHandler); },
         "usleep_range in interrupt context"},
        {"a mutex in an interrupt handler", [] { fireHandler(lockingHandler); },
         "mutex_lock in interrupt context"},
        {"an event on a device never registered",
         [] {
             // The device has no name yet, so the expected text identifies it by its number and
             // its allocated state.
             struct input_dev* device = input_allocate_device();
             input_report_key(device, KEY_POWER, 1);
             input_free_device(device);
         },
         "input_event KEY_POWER 1 on input device 1, allocated"},
        {"an event after the unregistration",
         [] {
             struct input_dev* device = registeredInput("gone");
             input_unregister_device(device);
             input_sync(device);
         },
         "input_event SYN_REPORT 0 on \"gone\", unregistered"},
        {"freeing a device after its unregistration",
         [] {
             struct input_dev* device = registeredInput("gone");
             input_unregister_device(device);
             input_free_device(device);
         },
         "input_free_device of \"gone\", unregistered"},
        {"an adapter put more often than got",
         [] {
             // One get and two puts: only the second put is the fault.
             kernel::addI2cBus(1);
             struct i2c_adapter* adapter = i2c_get_adapter(1);
             i2c_put_adapter(adapter);
             i2c_put_adapter(adapter);
         },
         "i2c_put_adapter on an adapter the module does not hold"},
        {"a GPIO freed but never requested", [] { gpio_free(3); }, "gpio_free of GPIO 3 not requested"},
        {"an IRQ freed but never requested", [] { free_irq(70, nullptr); },
         "free_irq of IRQ 70, not requested"},
        {"work scheduled but never initialised", [] { schedule_delayed_work(&neverInitialised, 1); },
         "schedule_delayed_work of a work never initialised"},
        {"a device unregistered but never registered", [] { device_unregister(&loneDevice); },
         "device_unregister of lone, not registered"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // A reset is needed per row, not just per test. The first row, for example, leaves
        // firstLock held, and that would add a fault to every later row.
        kernel::reset();
        row.misuse();
        EXPECT_THAT(kernel::faults(), ElementsAre(HasSubstr(row.fault)));
    }
}

TEST_F(KernelStandIn, WhatAModuleKeepsAtUnloadIsReported) {
    struct Case {
        int keep;
        std::string leak; // empty: nothing
    };
    // `keep` uses the same bit values as KEEP_* in leaky_module.c. Each row keeps exactly one
    // resource and expects exactly one leak line; 0 keeps nothing.
    const Case cases[] = {
        {0, ""},
        {1 << 0, "I2C adapter 1: 1 reference(s) not put"},
        {1 << 1, "I2C device 1-0010 not unregistered"},
        {1 << 2, "GPIO 5 (leaky) not freed"},
        {1 << 3, "IRQ 69 (leaky irq) not freed"},
        {1 << 4, "input device \"leaky\" left registered"},
        {1 << 5, "delayed work pending, due at jiffy 10"},
        {1 << 6, "device leaky registered"},
        {1 << 7, "mutex leaky_lock held"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE("keep " + std::to_string(row.keep));
        kernel::reset();
        // Bus 1 must exist before the load, or leaky_init returns -ENODEV and the ASSERT stops the
        // test.
        kernel::addI2cBus(1);
        // Set before loadModule, so the value is in place when the module's init and exit read
        // `keep`.
        kernel::setModuleParameter("keep", std::to_string(row.keep));
        ASSERT_EQ(kernel::loadModule(leakyModule()), 0);
        kernel::unloadModule();
        if (row.leak.empty()) {
            EXPECT_THAT(kernel::leakReport(), IsEmpty());
        } else {
            EXPECT_THAT(kernel::leakReport(), ElementsAre(row.leak));
        }
        // Keeping a resource is reported as a leak, never as a fault.
        EXPECT_THAT(kernel::faults(), IsEmpty());
    }
}

// Both loads read `loads` as "1". Unloading unmaps the module, so the second load's static counter
// starts again at 0 instead of reaching 2.
TEST_F(KernelStandIn, EveryLoadStartsFromFreshStaticDataAndRunsWorkWhenDue) {
    kernel::addI2cBus(1);
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        ASSERT_EQ(kernel::loadModule(leakyModule()), 0);
        EXPECT_EQ(kernel::readParameter("loads"), "1");
        // The work is due 10 jiffies after init: after 9 it has not run, and one more jiffy runs
        // it exactly once.
        kernel::advanceJiffies(9);
        EXPECT_EQ(kernel::readParameter("work_runs"), "0");
        kernel::advanceJiffies(1);
        EXPECT_EQ(kernel::readParameter("work_runs"), "1");
        // Mode 0444 lets the test read the parameter but refuses a write.
        EXPECT_FALSE(kernel::writeParameter("loads", "5")); // mode 0444
        // `keep` was never set here and keeps its default of 0, so exit gives back every resource
        // and the leak report stays empty.
        kernel::unloadModule();
        EXPECT_THAT(kernel::leakReport(), IsEmpty());
    }
    EXPECT_THAT(kernel::faults(), IsEmpty());
}

} // namespace
