// The power-switch module on the kernel stand-in: the switch is GPIO 9, named by the platform
// configuration's "power_switch" pin; an edge is the test changing the level and firing the interrupt.
// Every test ends with the module unloaded, nothing left behind and no event on a device that was gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/include/linux/gpio.h"
#include "platform/kernel/include/linux/input.h"

namespace {

namespace kernel = platform::kernel;
using kernel::InputEvent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The GPIO that the platform configuration names as the switch's pin.
constexpr unsigned switchGpio = 9;
// The item type that the module takes as a pin; any other result leaves it with no pin.
constexpr int pinItem = 3;
// What the module's handler returns, IRQ_HANDLED.
constexpr int irqHandled = 1;

// Each value becomes a KEY_POWER event followed by a sync report, the pair the module sends per
// report: {1, 0} gives four events.
std::vector<InputEvent> keyEvents(std::initializer_list<int> values) {
    std::vector<InputEvent> events;
    for (int value : values) {
        events.push_back({EV_KEY, KEY_POWER, value});
        events.push_back({EV_SYN, SYN_REPORT, 0});
    }
    return events;
}

class Powerknob : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts with nothing loaded and the switch's pin item configured.
        kernel::reset();
        kernel::setScriptItem("platform", "power_switch", pinItem, switchGpio);
    }

    void TearDown() override {
        // Tests that already unloaded are not unloaded twice; the faults check then catches, among
        // others, events sent to a device that was gone.
        if (kernel::moduleLoaded()) unloadCleanly();
        EXPECT_THAT(kernel::faults(), IsEmpty());
        kernel::reset();
    }

    // Loads the module built beside the test program.
    static int load() { return kernel::loadModule(zund::besideProgram(POWERKNOB_MODULE)); }

    static void unloadCleanly() {
        kernel::unloadModule();
        EXPECT_THAT(kernel::leakReport(), IsEmpty());
    }

    // The same GPIO-to-IRQ lookup the module makes, so tests fire the interrupt the module
    // requested.
    static unsigned switchIrq() { return static_cast<unsigned>(__gpio_to_irq(switchGpio)); }

    static std::vector<InputEvent> events() {
        const auto device = kernel::inputDevice("powerknob");
        // No events when no device named powerknob is registered, as after a failed load.
        return device ? device->events : std::vector<InputEvent>{};
    }

    // An edge of the switch: the new level, then the interrupt.
    static void edge(int level) {
        // The level changes before the interrupt fires, so the handler reads the new level.
        kernel::setGpio(switchGpio, level);
        EXPECT_EQ(kernel::fireIrq(switchIrq()), irqHandled);
    }

    // Empty when the device knob is not registered.
    static std::optional<std::string> powerSwitch() { return kernel::readAttribute("knob", "power_switch"); }
};

TEST_F(Powerknob, LoadReportsTheSwitchOnceDownWhileItsGpioIsLow) {
    // A low GPIO means the switch is on, so the load reports the key down (1); a high one reports
    // it up (0). Each round unloads, so the next load starts fresh.
    for (int level : {0, 1}) {
        SCOPED_TRACE("GPIO " + std::to_string(level));
        kernel::setGpio(switchGpio, level);
        ASSERT_EQ(load(), 0);
        EXPECT_EQ(events(), keyEvents({level == 0 ? 1 : 0}));
        unloadCleanly();
    }
}

TEST_F(Powerknob, TheInputDeviceIsThePowerKeyOnTheHostBus) {
    ASSERT_EQ(load(), 0);
    const auto device = kernel::inputDevice("powerknob");
    ASSERT_TRUE(device.has_value());
    // Not polled: the key is reported at load and from the interrupt.
    EXPECT_FALSE(device->polled);
    EXPECT_EQ(device->phys, "sunxitb/input0");
    EXPECT_EQ(device->bustype, BUS_HOST);
    EXPECT_EQ(device->vendor, 0x0001);
    EXPECT_EQ(device->product, 0x0001);
    EXPECT_EQ(device->version, 0x0100);
    EXPECT_EQ(device->eventTypes, std::set<unsigned>{EV_KEY});
    EXPECT_EQ(device->keys, std::set<unsigned>{KEY_POWER});
    EXPECT_THAT(device->axes, IsEmpty());
    EXPECT_THAT(kernel::moduleInfo("license"), ElementsAre("GPL"));
    EXPECT_THAT(kernel::moduleInfo("description"), ElementsAre("powerknob driver"));
}

TEST_F(Powerknob, EachEdgeReportsTheNewLevelOnceFromBothEdges) {
    ASSERT_EQ(load(), 0);
    const std::vector<kernel::IrqState> irqs = kernel::requestedIrqs();
    ASSERT_EQ(irqs.size(), 1u);
    EXPECT_EQ(irqs[0].irq, switchIrq());
    // Both trigger edges plus IRQF_NO_SUSPEND: 0x1 | 0x2 | 0x4000.
    EXPECT_EQ(irqs[0].flags, 0x4003u);
    EXPECT_EQ(irqs[0].name, "power switch irq");
    // No thread function: the report is sent from the handler itself, with no device id.
    EXPECT_FALSE(irqs[0].threadFunction);
    EXPECT_EQ(irqs[0].deviceId, nullptr);

    // An unchanged level is reported again: the input layer, not the module, drops repeats.
    const int levels[] = {1, 0, 0, 1};
    // The expectation begins with the load's own report, a key down.
    std::vector<InputEvent> expected = keyEvents({1});
    for (int level : levels) {
        SCOPED_TRACE("edge to " + std::to_string(level));
        edge(level);
        const std::vector<InputEvent> more = keyEvents({level == 0 ? 1 : 0});
        expected.insert(expected.end(), more.begin(), more.end());
        EXPECT_EQ(events(), expected);
    }
}

TEST_F(Powerknob, ThePowerSwitchAttributeShowsTheLevelAndTakesAnyWriteWhole) {
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(kernel::attributeMode("knob", "power_switch"), 0664u);
    for (int level : {0, 1}) {
        SCOPED_TRACE("GPIO " + std::to_string(level));
        edge(level);
        const std::string shown = level == 0 ? "1\n" : "0\n";
        EXPECT_EQ(powerSwitch(), shown);
        const std::size_t eventCount = events().size();
        for (const std::string& text :
             {std::string(), std::string("0"), std::string("1\n"), std::string(4095, 'x')}) {
            EXPECT_EQ(kernel::writeAttribute("knob", "power_switch", text), static_cast<long>(text.size()));
        }
        EXPECT_EQ(powerSwitch(), shown);
        EXPECT_EQ(events().size(), eventCount);
    }
}

TEST_F(Powerknob, DebugMaskIsAParameterThatChangesNothing) {
    // Set before the load, so the module starts with 5.
    kernel::setModuleParameter("debug_mask", "5");
    kernel::setGpio(switchGpio, 1);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(kernel::parameterMode("debug_mask"), 0664u);
    EXPECT_EQ(kernel::readParameter("debug_mask"), "5");
    EXPECT_TRUE(kernel::writeParameter("debug_mask", "-1"));
    EXPECT_EQ(kernel::readParameter("debug_mask"), "-1");
    edge(0);
    // The load reports up (GPIO high), then the edge to low reports down; the mask changed
    // neither.
    EXPECT_EQ(events(), keyEvents({0, 1}));
    EXPECT_EQ(powerSwitch(), "1\n");
    unloadCleanly();

    // After a reset and a new load the parameter is back at 0: no value carries over.
    kernel::reset();
    kernel::setScriptItem("platform", "power_switch", pinItem, switchGpio);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(kernel::readParameter("debug_mask"), "0");
}

TEST_F(Powerknob, ALoadThatMeetsAFailureStillCleansUp) {
    struct Case {
        std::string what;
        std::function<void()> arrange;
        int result;
        bool inputRegistered;
        bool irqRequested;
        bool knobRegistered;
        std::vector<InputEvent> events; // with the switch's GPIO high
        std::string shown;              // by the attribute
    };
    const Case cases[] = {
        {"no memory for the input device",
         [] { kernel::failInputAllocation(true); },
         -ENOMEM,
         false,
         false,
         false,
         {},
         ""},
        {"input registration fails",
         [] { kernel::failInputRegistration(-EBUSY); },
         -EBUSY,
         false,
         false,
         false,
         {},
         ""},
        {"the IRQ request fails", [] { kernel::failIrqRequest(-EBUSY); }, 0, true, false, true,
         keyEvents({0}), "0\n"},
        {"the GPIO has no IRQ", [] { kernel::gpioWithoutIrq(switchGpio); }, 0, true, false, true,
         keyEvents({0}), "0\n"},
        {"device registration fails", [] { kernel::failDeviceRegistration(-ENOMEM); }, 0, true, true, false,
         keyEvents({0}), ""},
        // Without a pin the switch counts as on, so that the supervisor keeps the console running.
        {"no pin item", [] { kernel::reset(); }, 0, true, false, true, keyEvents({1}), "1\n"},
        {"an item that is no pin", [] { kernel::setScriptItem("platform", "power_switch", 1, switchGpio); },
         0, true, false, true, keyEvents({1}), "1\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Each row starts from a fresh kernel with the pin configured and the GPIO high; arrange
        // may itself reset, so the level is set again after it.
        kernel::reset();
        kernel::setScriptItem("platform", "power_switch", pinItem, switchGpio);
        kernel::setGpio(switchGpio, 1);
        row.arrange();
        kernel::setGpio(switchGpio, 1);
        ASSERT_EQ(load(), row.result);
        EXPECT_EQ(kernel::inputDevice("powerknob").has_value(), row.inputRegistered);
        EXPECT_EQ(kernel::requestedIrqs().size(), row.irqRequested ? 1u : 0u);
        EXPECT_EQ(kernel::deviceRegistered("knob"), row.knobRegistered);
        EXPECT_EQ(events(), row.events);
        EXPECT_EQ(powerSwitch().value_or(""), row.shown);
        // A failed load leaves nothing loaded, so only successful loads are unloaded; the leak
        // report is checked in both cases.
        if (row.result == 0) unloadCleanly();
        EXPECT_THAT(kernel::leakReport(), IsEmpty());
        // The unload released what the load acquired and nothing else.
        const std::vector<std::string> journal = kernel::journal();
        const auto called = [&journal](const std::string& prefix) {
            // rfind with position 0 tests whether the line starts with the prefix.
            return std::any_of(journal.begin(), journal.end(),
                               [&prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        };
        // free_irq appears only when an IRQ was requested, and device_unregister only when knob
        // was registered.
        EXPECT_EQ(called("free_irq"), row.irqRequested);
        EXPECT_EQ(called("device_unregister"), row.knobRegistered);
        EXPECT_THAT(kernel::faults(), IsEmpty());
    }
}

TEST_F(Powerknob, WithoutAPinTheLoadWarnsOnce) {
    kernel::reset();
    ASSERT_EQ(load(), 0);
    unloadCleanly();
    std::vector<std::string> warnings;
    for (const std::string& line : kernel::kernelLog()) {
        // "<4>" is the kernel log's warning level prefix.
        if (line.rfind("<4>", 0) == 0) warnings.push_back(line);
    }
    EXPECT_THAT(warnings, ElementsAre(HasSubstr("no power_switch pin")));
}

TEST_F(Powerknob, UnloadFreesTheIrqBeforeTheInputDeviceGoes) {
    ASSERT_EQ(load(), 0);
    // Clearing the journal leaves only the unload's calls in it.
    kernel::clearJournal();
    unloadCleanly();
    // free_irq runs before the input device is unregistered, so no edge can report into a device
    // that is going.
    EXPECT_THAT(kernel::journal(),
                ElementsAre("device_unregister knob", "free_irq " + std::to_string(switchIrq()),
                            "input_unregister_device powerknob"));
}

// End to end: switched on at load, then switched off.
TEST_F(Powerknob, ConcreteSwitchedOffAfterLoadReportsUpAndShowsZero) {
    // A low GPIO at load reports the key down; the edge to high then reports it up and the
    // attribute shows 0.
    kernel::setGpio(switchGpio, 0);
    ASSERT_EQ(load(), 0);
    edge(1);
    EXPECT_EQ(events(), keyEvents({1, 0}));
    EXPECT_EQ(powerSwitch(), "0\n");
}

} // namespace
