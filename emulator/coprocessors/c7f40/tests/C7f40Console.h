#pragma once
// A test console with the $7F40 coprocessor fitted (chip kind 4, mapping kind 20): a 512 KiB ROM whose
// main program idles, with coprocessor programs written into it from ROM offset 0x10000 ($02:8000),
// the origin the fixture sets. Helpers start the coprocessor and step its runner.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "emulator/coprocessors/Coprocessor7F40.h"
#include "emulator/cpu/System.h"
#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/cpu/tests/TestSystem.h"

namespace KMRD::c7f40test {

constexpr uint32_t kRomSize = 512 * 1024;
constexpr uint32_t kOrigin = 0x10000; // ROM offset of program page 0, word 0

// An instruction word.
constexpr uint16_t word(uint8_t opcode, uint8_t operand = 0) {
    return uint16_t(opcode << 8 | operand);
}

// Public: the test tables reach it from their cases.
class C7f40Console : public ::testing::Test {
public:
    void SetUp() override { load(4000); }

    // A fresh console for `title`, the origin at $02:8000 and the program area cleared (no-operations).
    // The main CPU runs `main` from $00:8000 (by default a branch to itself); the ROM holds `romSize`
    // bytes.
    void load(uint16_t title, std::initializer_list<uint8_t> main = {0x80, 0xFE},
              uint32_t romSize = kRomSize) {
        std::vector<uint8_t> image = test::makeImage(romSize, 0x7FB0, {});
        std::copy(main.begin(), main.end(), image.begin());
        image[0x7FFC] = 0x00;
        image[0x7FFD] = 0x80;
        std::memset(image.data() + kOrigin, 0, romSize - kOrigin);
        console = std::make_unique<testing::TestConsole>();
        ASSERT_TRUE(console->loadImage(std::move(image),
                                       testing::loadSettingsFor({.titleNumber = title, .chipKind = 4})))
            << console->error();
        write(0x7F49, 0x00);
        write(0x7F4A, 0x80);
        write(0x7F4B, 0x02);
        ASSERT_EQ(cop().programBase, sys().romImage + kOrigin);
    }

    System& sys() { return console->system(); }
    Coprocessor7F40& cop() { return sys().coprocessor7F40; }

    // Instruction words from word `at` of page `page` on.
    void program(uint16_t page, uint8_t at, std::initializer_list<uint16_t> words) {
        uint32_t offset = kOrigin + (uint32_t(page) * 256 + at) * 2;
        for (uint16_t w : words) {
            sys().romImage[offset++] = uint8_t(w);
            sys().romImage[offset++] = uint8_t(w >> 8);
        }
    }
    // A bus write of the main CPU to bank $00.
    void write(uint16_t address, uint8_t value) { sys().write8(0, address, value); }
    uint8_t status() { return sys().read8(0, Coprocessor7F40::kStatus); }
    void start(uint16_t page, uint8_t pc) {
        write(0x7F4D, uint8_t(page));
        write(0x7F4E, uint8_t(page >> 8));
        write(0x7F4F, pc);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            cop().runProgram();
    }
    // Runs one instruction word as the runner would after fetching it.
    void execute(uint16_t w) {
        cop().instruction = w;
        (cop().*Coprocessor7F40::s_instructionDispatch[w >> 8])();
    }
    // Page and word of the program position.
    uint32_t position() {
        return cop().slot <= 1 ? uint32_t(cop().pageTags[cop().slot]) * 256 + cop().pc : ~0u;
    }
    // Register n of the register file, and a store into it.
    uint32_t reg(int n) {
        const uint8_t* bytes = &cop().windowByte(uint16_t(Coprocessor7F40::kRegisterFile + 3 * n));
        return uint32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
    }
    void setReg(int n, uint32_t value) {
        cop().writeRegister24(uint16_t(Coprocessor7F40::kRegisterFile + 3 * n), int32_t(value));
    }

    std::unique_ptr<testing::TestConsole> console;
};

} // namespace KMRD::c7f40test
