// Entry 0x210 against its program: the polar cartridge's program (fixtures/c7f40polar.s) interpreted
// on a title without routines and performed natively on a title with them give the same registers,
// (r0-r5; the program's scratch registers stay as they were natively), and both lie within 1 of the
// double-precision value of r = floor(radius x 32768 x cos / 65536).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "emulator/coprocessors/Coprocessor7F40.h"
#include "emulator/coprocessors/c7f40/tests/builtins/BuiltinConsole.h"
#include "emulator/cpu/System.h"
#include "emulator/cpu/testing/TestLoader.h"

namespace KMRD {
namespace {

constexpr int kProgramSteps = 78; // counted in the program's source

struct Registers {
    uint32_t r[16];
    int32_t productLow, productHigh, romData, acc;
    int steps;
};

int32_t signed24(uint32_t value) {
    return int32_t(value << 8) >> 8;
}

// Runs the program at page 2, word 0x10 on the title with r0 and r1 set (r6-r15 hold a pattern).
Registers polar(uint16_t title, uint32_t r0, uint32_t r1) {
    testing::TestConsole console;
    Registers out{};
    EXPECT_TRUE(
        console.loadFile(C7F40_POLAR_BIN, testing::loadSettingsFor({.titleNumber = title, .chipKind = 4})))
        << console.error();
    System& sys = console.system();
    Coprocessor7F40& cop = sys.coprocessor7F40;
    const auto write = [&](uint16_t address, uint8_t value) { sys.write8(0, address, value); };
    write(0x7F49, 0x00);
    write(0x7F4A, 0x80);
    write(0x7F4B, 0x01);
    for (int n = 0; n < 16; ++n)
        cop.writeRegister24(uint16_t(Coprocessor7F40::kRegisterFile + 3 * n), int32_t(0x010101 * (n + 0x20)));
    cop.writeRegister24(Coprocessor7F40::kRegisterFile, int32_t(r0));
    cop.writeRegister24(Coprocessor7F40::kRegisterFile + 3, int32_t(r1));
    write(0x7F4D, 2);
    write(0x7F4E, 0);
    write(0x7F4F, 0x10);
    // Interpreted, the program halts; natively, the results are in after the first step.
    const bool native = cop.builtinPending != 0;
    for (out.steps = 0; out.steps < 10000 && cop.busy != 0;) {
        cop.runProgram();
        ++out.steps;
        if (native) break;
    }
    for (int n = 0; n < 16; ++n) {
        const uint8_t* bytes = cop.window + (Coprocessor7F40::kRegisterFile - 0x6000) + 3 * n;
        out.r[n] = uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
    }
    out.productLow = cop.productLow;
    out.productHigh = cop.productHigh;
    out.romData = cop.romData;
    out.acc = cop.acc;
    return out;
}

// The suite's console stays unused: the program runs on consoles of its own cartridge.
using C7f40Builtins = c7f40test::BuiltinConsole;

TEST_F(C7f40Builtins, PolarAgainstItsProgram) {
    const uint32_t angles[] = {0, 127, 128, 255, 256, 383, 384, 511};
    const int32_t radii[] = {1, -1, 1000, -1000, 0x7FFF, -0x7FFF};
    for (uint32_t angle : angles) {
        for (int32_t radius : radii) {
            SCOPED_TRACE(::testing::Message() << "angle " << angle << " radius " << radius);
            // Bits above the angle's 9 and the radius's 16 are ignored.
            const uint32_t r0 = 0xA5AE00 | angle, r1 = 0x5A0000 | (uint32_t(radius) & 0xFFFF);
            const Registers interpreted = polar(4000, r0, r1);
            const Registers native = polar(4412, r0, r1);
            EXPECT_EQ(interpreted.steps, kProgramSteps);
            EXPECT_EQ(native.steps, 1);
            for (int n = 0; n < 6; ++n)
                EXPECT_EQ(native.r[n], interpreted.r[n]) << "r" << n;
            for (int n = 6; n < 16; ++n)
                EXPECT_EQ(native.r[n], 0x010101u * (n + 0x20)) << "r" << n << " is the program's scratch";
            EXPECT_EQ(native.productLow, interpreted.productLow);
            EXPECT_EQ(native.productHigh, interpreted.productHigh);
            EXPECT_EQ(native.romData, interpreted.romData);
            EXPECT_EQ(native.acc, interpreted.acc);

            const double turn = 2 * std::numbers::pi * angle / 512;
            const double x = std::floor(radius * 32768.0 * std::cos(turn) / 65536);
            const double y = std::floor(radius * 32768.0 * std::sin(turn) / 65536);
            EXPECT_LE(std::abs(signed24(native.r[2]) - x), 1.0)
                << "r2 " << signed24(native.r[2]) << " against " << x;
            EXPECT_LE(std::abs(signed24(native.r[3]) - y), 1.0)
                << "r3 " << signed24(native.r[3]) << " against " << y;
            EXPECT_EQ(signed24(native.r[4]), angle >= 256 ? int32_t(angle) - 512 : int32_t(angle));
            EXPECT_EQ(native.r[5], uint32_t(native.productLow >> 16) & 0xFF);
            EXPECT_EQ(native.r[0], r0);
            EXPECT_EQ(native.r[1], r1);
        }
    }
}

} // namespace
} // namespace KMRD
