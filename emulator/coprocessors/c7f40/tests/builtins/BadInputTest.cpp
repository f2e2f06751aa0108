// Every entry key over random register files and random data RAM on titles of both groups: object and
// part counts up to 255 with lists anywhere on the bus, descriptors anywhere, angles and radii with
// high bits set. The routines touch no window byte outside the data RAM and the register file, the
// runner times them, and the checked build's AddressSanitizer sees every access.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "emulator/coprocessors/c7f40/tests/builtins/BuiltinConsole.h"

namespace KMRD::c7f40test {
namespace {

using C7f40Builtins = BuiltinConsole;

constexpr uint16_t kKeys[] = {0x000, 0x210, 0x300, 0x500, 0x700, 0x800, 0x801, 0xB00, 0xC00};
constexpr int kTrials = 30;
constexpr uint32_t kDataRam = 0x1000, kRegisterFile = 0x1F80, kRegisterFileEnd = 0x1FB0;

TEST_F(C7f40Builtins, RandomInputsStayInTheirMemory) {
    std::mt19937 random(0x7F40);
    for (uint16_t title : {kGroupA, kGroupB}) {
        load(title);
        for (uint16_t key : kKeys) {
            for (int trial = 0; trial < kTrials; ++trial) {
                SCOPED_TRACE(::testing::Message() << "title " << title << " key 0x" << std::hex << key
                                                  << std::dec << " trial " << trial);
                for (uint32_t at = 0; at < kDataRam; ++at)
                    cop().window[at] = uint8_t(random());
                for (uint32_t at = kRegisterFile; at < kRegisterFileEnd; ++at)
                    cop().window[at] = uint8_t(random());
                start(uint16_t(key >> 8), uint8_t(key));
                std::array<uint8_t, sizeof cop().window> before;
                std::copy(std::begin(cop().window), std::end(cop().window), before.begin());
                steps(key == 0x000 ? 1908 : 1);
                if (key == 0x000)
                    EXPECT_TRUE(cop().busy == 0 || (cop().pc == 255 && cop().cost > 0)) << "the builder ran";
                else
                    EXPECT_GT(cop().cost, 0) << "the routine is timed";
                int touched = 0;
                for (uint32_t at = kDataRam; at < sizeof cop().window; ++at)
                    touched +=
                        (at < kRegisterFile || at >= kRegisterFileEnd) && cop().window[at] != before[at];
                EXPECT_EQ(touched, 0) << "window bytes outside the data RAM and the register file";
                write(0x7F53, 1);
            }
        }
    }
}

} // namespace
} // namespace KMRD::c7f40test
