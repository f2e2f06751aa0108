// Commands through the command coprocessor's data port, as the main CPU sends them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "emulator/coprocessors/CommandCoprocessor.h"

namespace cmdcop_test {

inline constexpr uint16_t kDataPort = 0x6000;
inline constexpr uint16_t kStatusPort = 0x7000;

// The command byte, then the parameter words low byte first.
inline void send(KMRD::CommandCoprocessor& unit, uint8_t command, const int16_t* params, int count) {
    unit.write(kDataPort, command);
    for (int k = 0; k < count; ++k) {
        unit.write(kDataPort, uint8_t(params[k]));
        unit.write(kDataPort, uint8_t(uint16_t(params[k]) >> 8));
    }
}

inline std::vector<int16_t> receive(KMRD::CommandCoprocessor& unit, int words) {
    std::vector<int16_t> out;
    for (int k = 0; k < words; ++k) {
        const uint8_t low = unit.read(kDataPort);
        out.push_back(int16_t(low | unit.read(kDataPort) << 8));
    }
    return out;
}

inline std::vector<int16_t> run(KMRD::CommandCoprocessor& unit, uint8_t command,
                                std::initializer_list<int16_t> params, int resultWords) {
    send(unit, command, params.begin(), int(params.size()));
    return receive(unit, resultWords);
}

// After whole lines of a raster stream: eight data writes drop the line it has ready, so that the
// next write is a command byte again.
inline void leaveStream(KMRD::CommandCoprocessor& unit) {
    for (int k = 0; k < 8; ++k)
        unit.write(kDataPort, 0);
}

inline bool isStream(uint8_t command) {
    return (command & 0xCF) == 0x0A;
}

// A unit as power-on leaves a fresh one.
inline KMRD::CommandCoprocessor poweredUnit() {
    KMRD::CommandCoprocessor unit{};
    unit.resetPort();
    return unit;
}

} // namespace cmdcop_test
