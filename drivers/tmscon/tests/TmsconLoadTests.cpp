// Loading and unloading: the parameter's pairs, pads that are always there and pads watched through
// their GPIO, the input devices users look for, the lock rules, and every load failure undone.
#include <cerrno>
#include <functional>

#include "drivers/tmscon/tests/TmsconFixture.h"

namespace tmscon_test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using TmsconLoad = TmsconTest;

// Returns the position of the first line equal to `line`, or lines.size() when there is none. An
// absent line therefore compares greater than every present one, and an EXPECT_LT against
// journal.size() checks that the line is there.
std::size_t indexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// Only whole pairs of values count, up to four. "1,-1,2" has three values, and 3 / 2 gives one
// pair, so only controller1 exists and only bus 1 is taken. Eight values give four pairs and four
// controllers.
TEST_F(TmsconLoad, WholePairsOfTheParameterGiveOneControllerEach) {
    struct Case {
        std::string parameters;
        std::vector<std::string> controllers;
        std::vector<int> referencedBuses;
    };
    const Case cases[] = {
        {"1,-1,2", {controller(1)}, {1}},
        {"1,-1,2,-1,3,-1,4,-1", {controller(1), controller(2), controller(3), controller(4)}, {1, 2, 3, 4}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.parameters);
        // Pads sit on all four buses in every row, so a bus with no reference shows that the
        // module did not take it, not that the bus was missing.
        for (int bus = 1; bus <= 4; ++bus)
            addPad(bus);
        ASSERT_EQ(load(row.parameters), 0);
        EXPECT_EQ(registeredNames(), row.controllers);
        for (int bus = 1; bus <= 4; ++bus) {
            const bool referenced = std::find(row.referencedBuses.begin(), row.referencedBuses.end(), bus) !=
                                    row.referencedBuses.end();
            // Each slot of a whole pair holds one adapter reference from load until unload; a bus
            // no pair names holds none.
            EXPECT_EQ(kernel::adapterReferences(bus), referenced ? 1 : 0) << "bus " << bus;
        }
        unloadCleanly();
        // Unloading gives every reference back, so each bus is at 0 again before the next row
        // loads.
        for (int bus = 1; bus <= 4; ++bus)
            EXPECT_EQ(kernel::adapterReferences(bus), 0) << "bus " << bus;
    }
}

TEST_F(TmsconLoad, APadWithoutGpioIsCreatedAtLoadBoundByTheDriverAndLeftByScans) {
    addPad(1);
    addPad(2);
    // GPIO 7 is low, so the watched second pad counts as absent and only the pad of the pair
    // "1,-1" gets a device.
    kernel::setGpio(7, 0);
    ASSERT_EQ(load("1,-1,2,7"), 0);
    const std::vector<std::string> journal = kernel::journal();
    // The empty brackets list the locks held during the call. The device is created with none held
    // and before the driver registers, and only the registration binds it, through a probe that
    // returns 0.
    const std::size_t created = indexOf(journal, "i2c_new_device 1 classic 0x52 []");
    const std::size_t registered = indexOf(journal, "i2c_register_driver tmscon");
    const std::size_t bound = indexOf(journal, "probe 1-0052 = 0");
    EXPECT_LT(created, registered);
    EXPECT_LT(registered, bound);
    EXPECT_LT(bound, journal.size());

    kernel::clearJournal();
    // Ten scan periods of 60 jiffies pass. Scans look only at watched slots, so the always-present
    // pad is neither removed nor created again, and with GPIO 7 still low no I2C call is made.
    kernel::advanceJiffies(10 * 60);
    EXPECT_THAT(journalLinesStartingWith("i2c_"), IsEmpty());
    EXPECT_EQ(registeredNames(), std::vector<std::string>{controller(1)});
}

TEST_F(TmsconLoad, AWatchedPadFollowsItsGpioWithinOneScan) {
    addPad(1);
    kernel::setGpio(7, 0);
    ASSERT_EQ(load("1,7"), 0);
    // Watching the pad claims GPIO 7 under the label tmscon_detect, as an input with the driver's
    // debounce value. The load's own scan sees it low, so no device exists yet.
    const kernel::GpioState gpio = kernel::gpioState(7);
    EXPECT_TRUE(gpio.requested);
    EXPECT_EQ(gpio.label, "tmscon_detect");
    EXPECT_TRUE(gpio.input);
    EXPECT_EQ(gpio.debounce, 0x71u);
    EXPECT_THAT(registeredNames(), IsEmpty());

    // The load scanned at jiffy 0; the next scan is at 60.
    kernel::setGpio(7, 1);
    // One jiffy before the scheduled scan, the raised GPIO has no effect yet. The scan at 60
    // creates the device, the registered driver binds it at once and the input device appears.
    kernel::advanceJiffies(59);
    EXPECT_THAT(registeredNames(), IsEmpty());
    kernel::advanceJiffies(1);
    ASSERT_EQ(registeredNames(), std::vector<std::string>{controller(1)});
    // The serial tells this input device apart from the one a later plug-in creates.
    const unsigned first = kernel::inputDevice(controller(1))->serial;
    ASSERT_TRUE(kernel::openInputDevice(controller(1)));

    // Unplugging removes the I2C device at the next scan, and its removal unregisters the input
    // device as well.
    kernel::setGpio(7, 0);
    kernel::advanceJiffies(60);
    EXPECT_THAT(registeredNames(), IsEmpty());

    kernel::setGpio(7, 1);
    kernel::advanceJiffies(60);
    ASSERT_EQ(registeredNames(), std::vector<std::string>{controller(1)});
    // A new serial shows that plugging in again built a fresh input device.
    EXPECT_NE(kernel::inputDevice(controller(1))->serial, first);
    ASSERT_TRUE(kernel::openInputDevice(controller(1)));
    // The register device at bus 1, 0x52 gets X = 255. Then 255 - 128 = 127, less the dead zone of
    // 20 gives 107, and h = 40 * 107 = 4280 > 2880, so X = 2880 * 107 / 4280 = 72.
    setReport(kernel::addI2cDevice(1, padAddress), [] {
        Report report = neutralReport();
        report[0] = 255;
        return report;
    }());
    EXPECT_EQ(poll(controller(1)).front(), (InputEvent{EV_ABS, ABS_X, 72}));
}

TEST_F(TmsconLoad, InputDevicesCarryTheNamesAndCapabilitiesUsersLookFor) {
    addPad(1);
    addPad(2);
    ASSERT_EQ(load("1,-1,2,-1"), 0);
    // These are the fifteen buttons of the driver's table; BTN_MODE is declared even though its
    // press is only reported after a hold.
    const std::set<unsigned> keys = {BTN_A,
                                     BTN_B,
                                     BTN_X,
                                     BTN_Y,
                                     BTN_TL,
                                     BTN_TR,
                                     BTN_TL2,
                                     BTN_TR2,
                                     BTN_SELECT,
                                     BTN_START,
                                     BTN_MODE,
                                     BTN_TRIGGER_HAPPY1,
                                     BTN_TRIGGER_HAPPY2,
                                     BTN_TRIGGER_HAPPY3,
                                     BTN_TRIGGER_HAPPY4};
    // Sticks span -72..72 after the dead zone and clamping, and triggers span the raw byte 0..255,
    // both with fuzz 4 and flat 0 as the driver passes them.
    const kernel::AbsAxis stick{-72, 72, 4, 0};
    const kernel::AbsAxis trigger{0, 255, 4, 0};
    const std::map<unsigned, kernel::AbsAxis> axes = {{ABS_X, stick},  {ABS_Y, stick},   {ABS_RX, stick},
                                                      {ABS_RY, stick}, {ABS_Z, trigger}, {ABS_RZ, trigger}};
    for (int number = 1; number <= 2; ++number) {
        SCOPED_TRACE(number);
        const auto device = kernel::inputDevice(controller(number));
        ASSERT_TRUE(device.has_value());
        EXPECT_TRUE(device->polled);
        EXPECT_EQ(device->phys, "tmscon/tmscon");
        EXPECT_EQ(device->bustype, BUS_I2C);
        // The parent is the I2C device named bus-address, e.g. 1-0052 for bus 1 at 0x52.
        EXPECT_EQ(device->parent, std::to_string(number) + "-0052");
        EXPECT_EQ(device->eventTypes, (std::set<unsigned>{EV_KEY, EV_ABS}));
        EXPECT_EQ(device->keys, keys);
        EXPECT_EQ(device->axes, axes);
        EXPECT_EQ(device->pollInterval, 5u);
    }
    // Every I2C device the module made is a bound "classic" device at 0x52, the name the driver's
    // id table matches.
    for (const kernel::I2cDeviceState& device : kernel::i2cDevices()) {
        EXPECT_EQ(device.type, "classic");
        EXPECT_EQ(device.address, 0x52u);
        EXPECT_TRUE(device.bound);
    }
    EXPECT_THAT(kernel::moduleInfo("alias"), ElementsAre("i2c:classic"));
    EXPECT_THAT(kernel::moduleInfo("license"), ElementsAre("GPL"));
    EXPECT_THAT(kernel::moduleInfo("description"),
                ElementsAre("Morvane TMS-001/TMS-002/Oru Classic/Oru Pro controllers on I2C"));
    EXPECT_THAT(
        kernel::moduleInfo("parm"),
        ElementsAre("module_params:Input info in the form con0_i2c_bus, con0_detect_gpio, con1_i2c_bus, "
                    "con1_detect_gpio, ... gpio < 0 means no detection"));
    // Mode 0: set at load only, no file.
    EXPECT_EQ(kernel::parameterMode("module_params"), 0u);
    // With mode 0 the parameter has no file, so its value can only be given at load.
    EXPECT_EQ(kernel::readParameter("module_params"), std::nullopt);
}

// GPIO 7 high at load makes the load's scan create the bus 2 device. The two later scans remove it
// and create it again, so the journal holds scan-time device calls.
TEST_F(TmsconLoad, ScansTakeDetectTaskLockFirstAndNoDeviceCallRunsUnderConStateLock) {
    addPad(1);
    addPad(2);
    kernel::setGpio(7, 1);
    ASSERT_EQ(load("1,-1,2,7"), 0);
    kernel::setGpio(7, 0);
    kernel::advanceJiffies(60);
    kernel::setGpio(7, 1);
    kernel::advanceJiffies(60);
    unloadCleanly();

    // This gathers creations and removals together, each with the locks held during it. Scans keep
    // detect_task_lock but drop con_state_lock around device calls, because probe and remove take
    // con_state_lock.
    std::vector<std::string> deviceCalls = journalLinesStartingWith("i2c_new_device");
    const std::vector<std::string> removals = journalLinesStartingWith("i2c_unregister_device");
    deviceCalls.insert(deviceCalls.end(), removals.begin(), removals.end());
    EXPECT_THAT(deviceCalls, Contains("i2c_new_device 2 classic 0x52 [detect_task_lock]"));
    EXPECT_THAT(deviceCalls, Contains("i2c_unregister_device 2-0052 [detect_task_lock]"));
    EXPECT_THAT(deviceCalls, Not(Contains(HasSubstr("con_state_lock"))));
    // Nesting was seen only with detect_task_lock outside con_state_lock, never the other way
    // round.
    EXPECT_THAT(
        kernel::lockOrder(),
        AllOf(Contains(std::make_pair(std::string("detect_task_lock"), std::string("con_state_lock"))),
              Not(Contains(std::make_pair(std::string("con_state_lock"), std::string("detect_task_lock"))))));
}

TEST_F(TmsconLoad, AFailedLoadReturnsItsErrorAndLeavesNothing) {
    struct Case {
        std::string what;
        std::string parameters;
        std::function<void()> arrange;
        int error;
    };
    // Each row fails at a different step of the load: no adapter for a pair, a GPIO that cannot be
    // requested, set to input or debounced, or the driver's registration. Each error code is
    // returned unchanged.
    const Case cases[] = {
        {"no adapter for the second pair", "1,-1,2,-1",
         [] {
             // Resetting again leaves only bus 1, so the second pair finds no adapter after the
             // first pair's pad already has its device.
             kernel::reset();
             addPad(1);
         },
         -EINVAL},
        {"an unknown bus", "5,-1", [] {}, -EINVAL},
        {"a negative bus", "-1,-1", [] {}, -EINVAL},
        {"the GPIO is held elsewhere", "1,-1,2,7", [] { kernel::holdGpioElsewhere(7); }, -EBUSY},
        {"the GPIO cannot be an input", "1,-1,2,7", [] { kernel::failGpioDirection(7, -EIO); }, -EIO},
        {"the GPIO cannot debounce", "1,-1,2,7", [] { kernel::failGpioDebounce(7, -ENODEV); }, -ENODEV},
        {"the driver does not register", "1,-1,2,7",
         [] {
             // GPIO 7 high makes the load's scan create the bus 2 device too, so unwinding must
             // remove two devices, free the GPIO and stop the scan.
             kernel::setGpio(7, 1);
             kernel::failI2cDriverRegistration(-ENOMEM);
         },
         -ENOMEM},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        kernel::reset();
        addPad(1);
        addPad(2);
        row.arrange();
        EXPECT_EQ(load(row.parameters), row.error);
        // After any failure the module is not loaded and the leak and fault lists are empty:
        // GPIOs, devices, adapter references and the scan are all undone.
        EXPECT_FALSE(kernel::moduleLoaded());
        EXPECT_THAT(kernel::leakReport(), IsEmpty());
        EXPECT_THAT(kernel::faults(), IsEmpty());
    }
}

TEST_F(TmsconLoad, ADeviceCreatedBeforeAFailedDriverRegistrationIsRemoved) {
    addPad(1);
    kernel::failI2cDriverRegistration(-ENOMEM);
    ASSERT_EQ(load("1,-1"), -ENOMEM);
    // The one device created for bus 1 is marked deleted by the unwinding.
    EXPECT_THAT(kernel::i2cDevices(), ElementsAre(::testing::Field(&kernel::I2cDeviceState::deleted, true)));
    // The address is free again: the next load creates and binds the pad.
    kernel::failI2cDriverRegistration(0);
    ASSERT_EQ(load("1,-1"), 0);
    EXPECT_EQ(registeredNames(), std::vector<std::string>{controller(1)});
}

// Slot 2 names bus 1 again, so its pair is ignored with a warning and GPIO 8 is never requested.
// Three scans with GPIO 8 high still show only controller1.
TEST_F(TmsconLoad, TwoPairsOnOneBusGiveTheSecondNoDevice) {
    addPad(1);
    kernel::setGpio(8, 1);
    ASSERT_EQ(load("1,-1,1,8"), 0);
    kernel::advanceJiffies(3 * 60);
    EXPECT_EQ(registeredNames(), std::vector<std::string>{controller(1)});
    EXPECT_FALSE(kernel::gpioState(8).requested);
    EXPECT_THAT(kernel::kernelLog(),
                Contains(HasSubstr("controller2: I2C bus 1 already serves controller1")));
}

// End to end: a watched pad that is plugged in and pushed full left reports ABS_X -72.
TEST_F(TmsconLoad, ConcreteWatchedPadFullLeftReportsMinus72) {
    // For X byte 0, 0 - 128 = -128, which is 108 after the dead zone. Then h = 40 * 108 = 4320 >
    // 2880, so X = -(2880 * 108 / 4320) = -72.
    kernel::I2cRegisterDevice& pad = addPad(1);
    Report report = neutralReport();
    report[0] = 0;
    setReport(pad, report);
    // With the GPIO high at load, the load's scan creates the device and opening it runs the
    // setup, so the first poll reads the report.
    kernel::setGpio(7, 1);
    ASSERT_EQ(load("1,7"), 0);
    ASSERT_TRUE(kernel::openInputDevice(controller(1)));
    EXPECT_THAT(poll(controller(1)), Contains(InputEvent{EV_ABS, ABS_X, -72}));
}

} // namespace
} // namespace tmscon_test
