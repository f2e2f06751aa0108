#pragma once
// The gamepad module on the kernel stand-in: pads are register devices at 0x52 whose report (register 0)
// and id (register 0xfa) the tests write; every test ends with the module unloaded, nothing left behind
// and no rule of the kernel interfaces broken.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/include/linux/input.h"

namespace tmscon_test {

namespace kernel = platform::kernel;
using kernel::InputEvent;

constexpr std::uint16_t padAddress = 0x52;
constexpr std::uint8_t idRegister = 0xfa;
using Report = std::array<std::uint8_t, 21>;
using Id = std::array<std::uint8_t, 6>;

// Sticks centred (Y's centre is 127), triggers out, no button pressed (a pressed button's bit is 0).
inline Report neutralReport() {
    Report report{};
    report[0] = 128;
    report[1] = 128;
    report[2] = 127;
    report[3] = 127;
    report[6] = 0xff;
    report[7] = 0xff;
    return report;
}

inline constexpr Id goodId = {0x00, 0x00, 0xa4, 0x20, 0x03, 0x01};

inline std::string controller(int number) {
    return "Morvane Tamselcon - controller" + std::to_string(number);
}

inline void setReport(kernel::I2cRegisterDevice& pad, const Report& report) {
    std::copy(report.begin(), report.end(), pad.registers.begin());
}

inline void setId(kernel::I2cRegisterDevice& pad, const Id& id) {
    std::copy(id.begin(), id.end(), pad.registers.begin() + idRegister);
}

class TmsconTest : public ::testing::Test {
protected:
    void SetUp() override { kernel::reset(); }

    void TearDown() override {
        if (kernel::moduleLoaded()) unloadCleanly();
        EXPECT_THAT(kernel::faults(), ::testing::IsEmpty());
        kernel::reset();
    }

    // A pad that answers on `bus` with a good id and a neutral report.
    static kernel::I2cRegisterDevice& addPad(int bus) {
        kernel::I2cRegisterDevice& pad = kernel::addI2cDevice(bus, padAddress);
        setId(pad, goodId);
        setReport(pad, neutralReport());
        return pad;
    }

    static int load(const std::string& moduleParams) {
        kernel::setModuleParameter("module_params", moduleParams);
        return kernel::loadModule(zund::besideProgram(TMSCON_MODULE));
    }

    static void unloadCleanly() {
        kernel::unloadModule();
        EXPECT_THAT(kernel::leakReport(), ::testing::IsEmpty());
    }

    static std::vector<InputEvent> events(const std::string& name) {
        const auto device = kernel::inputDevice(name);
        return device ? device->events : std::vector<InputEvent>{};
    }

    // The events of one poll of the device.
    static std::vector<InputEvent> poll(const std::string& name) {
        const std::size_t before = events(name).size();
        EXPECT_TRUE(kernel::pollInputDevice(name)) << name << " is not open";
        const std::vector<InputEvent> all = events(name);
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    // The names of the registered input devices.
    static std::vector<std::string> registeredNames() {
        std::vector<std::string> names;
        for (const kernel::InputDevice& device : kernel::inputDevices()) {
            if (device.state == kernel::InputState::registered) names.push_back(device.name);
        }
        return names;
    }

    static std::vector<std::string> journalLinesStartingWith(const std::string& prefix) {
        std::vector<std::string> lines;
        for (const std::string& line : kernel::journal()) {
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        }
        return lines;
    }
};

} // namespace tmscon_test
