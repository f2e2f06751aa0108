// The entry key covers every page: a start on page 0x100 + p (up to the last page) is not taken for a
// start on page p. Each start finds the same short program at its position; the unrecognised ones run
// it, the recognised ones perform their routine instead.
#include <gtest/gtest.h>

#include <cstdint>

#include "emulator/coprocessors/c7f40/tests/builtins/BuiltinConsole.h"

namespace KMRD::c7f40test {
namespace {

using C7f40Builtins = BuiltinConsole;

constexpr uint8_t kRunningBit = 0x40;
constexpr uint32_t kAllPagesRom = 2 * 1024 * 1024; // the origin plus all 2,944 pages

struct EntryCase {
    uint16_t page;
    uint8_t word;
    bool builtin; // the start is recognised
};

const EntryCase kEntryCases[] = {
    {0x100, 0x00, false}, // 16 bits of key would read 0x000: a wait of about 1,900 steps
    {0x108, 0x00, false}, // ... 0x800
    {0x108, 0x01, false}, // ... 0x801
    {0x202, 0x10, false}, // ... 0x210
    {0x205, 0x00, false}, // ... 0x500
    {0xB0C, 0x00, false}, // ... 0xC00
    {0xB7F, 0x00, false}, // the last page
    {0x000, 0x00, true},  {0x002, 0x10, true}, {0x008, 0x00, true}, {0x008, 0x01, true}, {0x00C, 0x00, true},
};

TEST_F(C7f40Builtins, EntryKeysOnEveryPage) {
    for (uint16_t title : {kGroupA, kGroupB}) {
        load(title, {0x80, 0xFE}, kAllPagesRom);
        for (const EntryCase& c : kEntryCases) {
            SCOPED_TRACE(::testing::Message() << "title " << title << " page 0x" << std::hex << c.page
                                              << " word 0x" << int(c.word));
            program(c.page, c.word, {word(0x64, 0x77), word(0xFC)}); // A = 0x77, halt
            cop().acc = 0;
            start(c.page, c.word);
            steps(1);
            if (c.builtin) {
                EXPECT_GT(cop().cost, 0) << "the routine is performed and timed";
                EXPECT_NE(cop().acc, 0x77) << "the program is not interpreted";
                write(0x7F53, 1);
            } else {
                EXPECT_EQ(cop().cost, 0) << "no routine is timed";
                EXPECT_EQ(cop().acc, 0x77) << "the program's first instruction ran";
                steps(1);
                EXPECT_EQ(status() & kRunningBit, 0) << "the program's halt ended it";
                EXPECT_EQ(cop().fault, 0);
            }
            program(c.page, c.word, {word(0x00), word(0x00)});
        }
    }
}

} // namespace
} // namespace KMRD::c7f40test
