// The $7F40 coprocessor's window and registers on the bus: the status byte, suspensions, the block
// copy, page slots and page crossing, start, stop and the native-routine hooks, and bad origins and
// restored values that must never read outside the ROM image or the coprocessor's arrays.

#include <cstring>
#include <functional>
#include <string>

#include "emulator/coprocessors/c7f40/tests/C7f40Console.h"

namespace KMRD::c7f40test {
namespace {

using Registers = C7f40Console;

TEST_F(Registers, StatusByte) {
    struct Case {
        const char* what;
        std::function<void(Registers&)> setup;
        uint8_t status;
    } cases[] = {
        {"0xFF stored while idle: bits 6, 1 and 0 are the live state",
         [](Registers& t) { t.write(0x7F5E, 0xFF); }, 0xBC},
        {"running", [](Registers& t) { t.start(0, 0); }, 0x40},
        {"a failed selection", [](Registers& t) { t.start(2944, 0); }, 0x02},
        {"suspended while idle", [](Registers& t) { t.write(0x7F56, 0); }, 0x01},
        {"a start clears the fault",
         [](Registers& t) {
             t.start(2944, 0);
             t.start(1, 0);
         },
         0x40},
        {"stopped by $7F53 bit 0",
         [](Registers& t) {
             t.start(0, 0);
             t.write(0x7F53, 0x01);
         },
         0x00},
        {"$7F53 without bit 0 does not stop",
         [](Registers& t) {
             t.start(0, 0);
             t.write(0x7F53, 0xFE);
         },
         0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(4000);
        c.setup(*this);
        EXPECT_EQ(status(), c.status);
    }
}

// The register that suspends, the steps it delays the next instruction by (0: until $7F5D).
TEST_F(Registers, SuspensionDelaysExactlyItsSteps) {
    struct Case {
        uint16_t address;
        uint8_t length; // $7F54, read by $7F55
        uint32_t delay;
    } cases[] = {
        {0x7F56, 0, 40},  {0x7F57, 0, 72},     {0x7F58, 0, 104}, {0x7F59, 0, 136},
        {0x7F5A, 0, 168}, {0x7F5B, 0, 200},    {0x7F5C, 0, 232}, {0x7F55, 1, 40},
        {0x7F55, 3, 104}, {0x7F55, 255, 8168}, {0x7F55, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.address << " length " << int(c.length));
        load(4000);
        start(0, 0);
        steps(1);
        write(0x7F54, c.length);
        write(c.address, 0);
        const int held = c.delay != 0 ? int(c.delay) : 10000;
        steps(held - 1);
        EXPECT_EQ(status() & 0x01, 1);
        steps(1);
        EXPECT_EQ(position(), 1u) << "no instruction while suspended";
        if (c.delay == 0) {
            EXPECT_EQ(status() & 0x01, 1);
            write(0x7F5D, 0);
        }
        EXPECT_EQ(status() & 0x01, 0);
        steps(1);
        EXPECT_EQ(position(), 2u);
    }
}

TEST_F(Registers, SuspensionSetWhileIdleHoldsTheNextStart) {
    write(0x7F56, 0); // 40 steps
    start(0, 0);
    steps(40);
    EXPECT_EQ(position(), 0u);
    steps(1);
    EXPECT_EQ(position(), 1u);
}

TEST_F(Registers, BlockCopy) {
    struct Case {
        const char* what;
        uint32_t source; // bank and address
        uint16_t count;
        uint32_t destination;
        std::function<void(Registers&)> check;
    } cases[] = {
        {"a count of 0 copies nothing", 0x7E1000, 0, 0x7E2000,
         [](Registers& t) { EXPECT_EQ(t.sys().workRam[0x2000], 0xEE); }},
        {"the source wraps within its bank", 0x7EFFFF, 3, 0x7E2000,
         [](Registers& t) {
             EXPECT_EQ(t.sys().workRam[0x2000], 0xFF); // $7E:FFFF
             EXPECT_EQ(t.sys().workRam[0x2001], 0x00); // $7E:0000
             EXPECT_EQ(t.sys().workRam[0x2002], 0x01);
         }},
        {"the destination wraps within its bank", 0x7E1000, 2, 0x7EFFFF,
         [](Registers& t) {
             EXPECT_EQ(t.sys().workRam[0xFFFF], 0x10);
             EXPECT_EQ(t.sys().workRam[0x0000], 0x11);
         }},
        {"into the window: the registers act (page 3, start at word 7)", 0x7E3000, 3, 0x007F4D,
         [](Registers& t) {
             EXPECT_EQ(t.cop().busy, Coprocessor7F40::kRunning);
             EXPECT_EQ(t.position(), 3u * 256 + 7);
         }},
        {"over its own registers: $7F47 is stored and starts no copy", 0x7E4000, 8, 0x007F40,
         [](Registers& t) {
             for (int i = 0; i < 8; ++i)
                 EXPECT_EQ(t.cop().window[0x1F40 + i], t.sys().workRam[0x4000 + i]) << i;
             EXPECT_EQ(t.sys().workRam[0x5000], 0xEE) << "the copy described by the copied bytes did not run";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(4000);
        uint8_t* ram = sys().workRam;
        std::memset(ram, 0xEE, System::kWorkRamSize);
        ram[0xFFFF] = 0xFF;
        ram[0x0000] = 0x00;
        ram[0x0001] = 0x01;
        ram[0x1000] = 0x10;
        ram[0x1001] = 0x11;
        ram[0x3000] = 0x03; // page low, page high, start word
        ram[0x3001] = 0x00;
        ram[0x3002] = 0x07;
        const uint8_t copy[8] = {0x00, 0x40, 0x7E, 0x10,
                                 0x00, 0x00, 0x50, 0x7E}; // $7E:4000 -> $7E:5000, 16 bytes
        std::memcpy(ram + 0x4000, copy, sizeof copy);
        const uint8_t registers[] = {
            uint8_t(c.source),     uint8_t(c.source >> 8), uint8_t(c.source >> 16),    uint8_t(c.count),
            uint8_t(c.count >> 8), uint8_t(c.destination), uint8_t(c.destination >> 8)};
        for (int i = 0; i < 7; ++i)
            write(uint16_t(0x7F40 + i), registers[i]);
        write(0x7F47, uint8_t(c.destination >> 16));
        c.check(*this);
    }
}

// Starts in order with the lock bits given: the slot chosen, the tags after it, and failures.
TEST_F(Registers, PageSlots) {
    struct Start {
        uint16_t page;
        uint8_t locks;
        uint8_t slot;
        uint16_t tag0, tag1;
        bool running;
    } starts[] = {
        {5, 0, 1, 0xFFFF, 5, true},          // both free: the slot the program is not in (0) is slot 1
        {5, 0, 1, 0xFFFF, 5, true},          // held: reused, no tag changes
        {6, 0, 0, 6, 5, true},               // a second page: the other slot
        {5, 0, 1, 6, 5, true},               // held by slot 1
        {7, 0, 0, 7, 5, true},               // a third page: the slot not running
        {8, 1, 1, 7, 8, true},               // slot 0 locked: slot 1, the one not running is 1 anyway
        {9, 1, 1, 7, 9, true},               // the other slot (0) is locked: the running slot takes it
        {7, 3, 0, 7, 9, true},               // both locked, but the page is held
        {10, 3, 255, 7, 9, false},           // both locked: fault
        {2943, 0, 0, 2943, 9, true},         // the last valid page
        {2944, 0, 0, 0xFFFF, 0xFFFF, false}, // past the valid pages: fault, both slots emptied
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(::testing::Message() << "page " << s.page << " locks " << int(s.locks));
        write(0x7F4C, s.locks);
        start(s.page, 0x21);
        EXPECT_EQ(cop().slot, s.slot);
        EXPECT_EQ(cop().pageTags[0], s.tag0);
        EXPECT_EQ(cop().pageTags[1], s.tag1);
        EXPECT_EQ(cop().busy == Coprocessor7F40::kRunning, s.running);
        EXPECT_EQ(status() & 0x02, s.running ? 0 : 2);
        if (s.running) {
            EXPECT_EQ(cop().pc, 0x21);
        }
    }
    // A start that fails stays idle: nothing is fetched from the empty slots.
    steps(10);
    EXPECT_EQ(cop().busy, 0);
    // Slot loads through $7F48: the slot and its tag from $7F4D-$7F4E (15 bits).
    write(0x7F4D, 0x34);
    write(0x7F4E, 0x92);
    write(0x7F48, 0x03);
    EXPECT_EQ(cop().slot, 1);
    EXPECT_EQ(cop().pageTags[1], 0x1234);
}

TEST_F(Registers, RunningOffAPageSelectsTheNextPage) {
    program(3, 254, {word(0x00), word(0x00)});
    program(4, 0, {word(0x64, 0x5A)}); // A = $5A
    write(0x7F4C, 0x01);               // slot 0 locked: the next page must take slot 1 again
    start(3, 254);
    ASSERT_EQ(cop().slot, 1);
    steps(2);
    EXPECT_EQ(cop().pageTags[1], 4);
    EXPECT_EQ(cop().pc, 0);
    steps(1);
    EXPECT_EQ(cop().acc, 0x5A);
    EXPECT_EQ(position(), 4u * 256 + 1);
    // Without a lock the next page takes the slot the program is not in.
    load(4000);
    program(3, 255, {word(0x00)});
    start(3, 255);
    steps(1);
    EXPECT_EQ(cop().slot, 0);
    EXPECT_EQ(cop().pageTags[0], 4);
    EXPECT_EQ(cop().pageTags[1], 3);
}

TEST_F(Registers, UndefinedAddressesOnlyStore) {
    for (uint16_t address :
         {0x6000, 0x6FFF, 0x7000, 0x7F50, 0x7F51, 0x7F52, 0x7F5E, 0x7F5F, 0x7F60, 0x7FB0, 0x7FFF}) {
        SCOPED_TRACE(::testing::Message() << std::hex << address);
        load(4000);
        start(0, 0);
        const Coprocessor7F40 before = cop();
        write(address, 0x5C);
        EXPECT_EQ(cop().window[address - 0x6000], 0x5C);
        Coprocessor7F40 after = cop();
        after.window[address - 0x6000] = before.window[address - 0x6000];
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    }
}

// The run loop takes a waiting main CPU's quiet passes at once only while the coprocessor is idle: with
// a program running, every pass drives it. Reference: the same frame through a step function of the
// test's own, which the shortcut never takes.
struct StepThroughTheSlot : CPU {
    void step() { CPU::step(); }
};

TEST_F(Registers, WaitingMainCpuStillDrivesARunningProgram) {
    int32_t counted[2];
    for (int slot = 0; slot < 2; ++slot) {
        load(4000, {0x78, 0xCB, 0x80, 0xFD});          // SEI; WAI; BRA to the WAI (no interrupt ever comes)
        program(0, 0, {word(0x84, 1), word(0x08, 0)}); // A + 1; jump to word 0
        start(0, 0);
        if (slot == 1) sys().stepFunction = static_cast<CPU::Handler>(&StepThroughTheSlot::step);
        sys().runFrame();
        counted[slot] = cop().acc;
    }
    EXPECT_GT(counted[0], 10000);
    EXPECT_EQ(counted[0], counted[1]);
}

// A native routine's cost runs down by 1,024 per step; the coprocessor idles when it has run out.
TEST_F(Registers, CostRunsDown) {
    start(2, 0);
    cop().cost = 3000;
    steps(2);
    EXPECT_EQ(cop().busy, Coprocessor7F40::kRunning);
    EXPECT_EQ(cop().cost, 3000 - 2048);
    steps(1);
    EXPECT_EQ(cop().busy, 0);
    EXPECT_EQ(cop().cost, 0);
    EXPECT_EQ(position(), 2u * 256) << "nothing was fetched";
}

// Starts at the known entry points of the six titles with native routines mark the routine pending:
// the first step performs it and times it; any other start is interpreted from the first step.
TEST_F(Registers, BuiltinEntriesAreRecognised) {
    struct Case {
        uint16_t title;
        uint16_t page;
        uint8_t pc;
        uint8_t pending;
    } cases[] = {
        {4370, 0, 0, 1},   {4375, 2, 0x10, 1}, {4376, 3, 0, 1}, {4412, 8, 0, 1}, {4413, 8, 1, 1},
        {4414, 0xC, 0, 1}, {4414, 0xB, 0, 1},  {4370, 5, 0, 1}, {4370, 7, 0, 1}, {4375, 2, 0x11, 0},
        {4375, 8, 2, 0},   {4000, 8, 0, 0},    {4371, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "title " << c.title << " page " << c.page << " word " << int(c.pc));
        load(c.title);
        program(c.page, c.pc, {word(0x64, 0x77)});
        start(c.page, c.pc);
        EXPECT_EQ(cop().builtinPending, c.pending);
        steps(1);
        EXPECT_EQ(cop().builtinPending, 0);
        if (c.pending) {
            EXPECT_GT(cop().cost, 0) << "a routine is timed";
            EXPECT_NE(cop().acc, 0x77) << "nothing interpreted";
        } else {
            EXPECT_EQ(cop().acc, 0x77) << "interpreted";
        }
    }
}

// Origins outside the ROM image, program positions past its end and restored values out of range:
// the coprocessor stops with status bit 1 and reads nothing outside the image or its arrays (the
// checked build's AddressSanitizer sees any such read).
TEST_F(Registers, BadOriginsAndRestoredValues) {
    struct Case {
        const char* what;
        std::function<void(Registers&)> setup;
        bool faults;
    } cases[] = {
        {"origin in work RAM",
         [](Registers& t) {
             t.write(0x7F4B, 0x7E);
             t.start(0, 0);
         },
         true},
        {"origin on an unmapped page",
         [](Registers& t) {
             t.write(0x7F4A, 0x20); // $02:2000, the picture unit's I/O page
             t.start(0, 0);
         },
         true},
        {"origin at the image's last word, page 0",
         [](Registers& t) {
             t.write(0x7F4B, 0x0F); // $0F:FFFE, ROM offset 0x7FFFE
             t.write(0x7F4A, 0xFF);
             t.write(0x7F49, 0xFE);
             t.start(0, 1);
         },
         true},
        {"page x 512 past the image end", [](Registers& t) { t.start((kRomSize - kOrigin) / 512, 0); }, true},
        {"the last page inside the image", [](Registers& t) { t.start((kRomSize - kOrigin) / 512 - 1, 0); },
         false},
        {"a restored slot above 1",
         [](Registers& t) {
             t.start(0, 0);
             t.cop().slot = 7;
         },
         true},
        {"a restored tag of no page in the running slot",
         [](Registers& t) {
             t.start(0, 0);
             t.cop().pageTags[t.cop().slot] = 0xFFFF;
         },
         true},
        {"a restored origin past the image",
         [](Registers& t) {
             t.start(0, 0);
             t.cop().programBase = t.sys().romImage + kRomSize + 4096;
         },
         true},
        {"a restored origin before the image",
         [](Registers& t) {
             t.start(0, 0);
             t.cop().programBase = t.sys().romImage - 4096;
         },
         true},
        {"a restored stack pointer above 7: masked",
         [](Registers& t) {
             t.program(0, 0, {word(0x28, 2), word(0x00), word(0x3C)}); // call 2; return
             t.start(0, 0);
             t.cop().stackPointer = 200;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(4000);
        c.setup(*this);
        steps(8);
        EXPECT_EQ(cop().fault != 0, c.faults);
        if (c.faults) {
            EXPECT_EQ(cop().busy, 0);
            EXPECT_EQ(status() & 0x42, 0x02);
        }
    }
}

} // namespace
} // namespace KMRD::c7f40test
