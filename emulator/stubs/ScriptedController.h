#pragma once
// A controller with scripted pad words for tests of the console core: it fills the controller's
// virtual slots, answers the automatic reads from `padWords` (0 beyond `ports`), returns the
// scripted serial bytes in turn and records every call in order.

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/shell/KMRDEmu.h"

namespace KMRD::fakes {

class ScriptedController final : public KMRD_controller {
public:
    uint16_t padWords[4] = {};
    int ports = 4;                      // ports the controller provides
    std::vector<uint8_t> serial4016;    // bytes the $4016 reads return in turn (then 0)
    std::vector<uint8_t> serial4017;
    std::vector<std::string> calls;     // "write4200(81)", "startAutoPortRead()", ...
    int autoReadStarts = 0;

    uint16_t getPortState(int pad) override { return pad >= 0 && pad < ports && pad < 4 ? padWords[pad] : 0; }
    uint8_t readAutoPortLow(int pad) override {
        calls.push_back("readAutoPortLow(" + std::to_string(pad) + ")");
        return uint8_t(getPortState(pad));
    }
    uint8_t readAutoPortHigh(int pad) override {
        calls.push_back("readAutoPortHigh(" + std::to_string(pad) + ")");
        return uint8_t(getPortState(pad) >> 8);
    }
    uint8_t readSerial4016() override { return next(serial4016, next4016_, "readSerial4016()"); }
    uint8_t readSerial4017() override { return next(serial4017, next4017_, "readSerial4017()"); }
    void write4016(uint8_t value) override { calls.push_back("write4016(" + std::to_string(value) + ")"); }
    void write4017(uint8_t value) override { calls.push_back("write4017(" + std::to_string(value) + ")"); }
    void write4200(uint8_t value) override { calls.push_back("write4200(" + std::to_string(value) + ")"); }
    void write4201(uint8_t value) override { calls.push_back("write4201(" + std::to_string(value) + ")"); }
    void startAutoPortRead() override {
        ++autoReadStarts;
        calls.push_back("startAutoPortRead()");
    }

private:
    uint8_t next(const std::vector<uint8_t>& script, size_t& index, const char* name) {
        calls.push_back(name);
        return index < script.size() ? script[index++] : 0;
    }
    size_t next4016_ = 0, next4017_ = 0;
};

}  // namespace KMRD::fakes
