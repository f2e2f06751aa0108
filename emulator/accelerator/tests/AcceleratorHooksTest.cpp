// The title groups' accelerator hooks on a 2 MiB accelerator cartridge with 256 KiB of BW-RAM: where a
// hook fires and where the instruction runs, the Wait timing, the adjustments, and every installed
// Native hook on a small fixture of I-RAM, window, BW-RAM and work-RAM bytes (memory, registers,
// resume address and time).

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/accelerator/hooks/AcceleratorHooks.h"
#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

// Names the memory a HookByte lives in. byte() maps I, W, BW and WRAM to the accelerator's I-RAM,
// its window, BW-RAM and the system's work RAM, and any other value to the ROM image. memoryName
// indexes its names by this order, so a new member needs a name there in the same place.
enum class Memory : uint8_t { I, W, BW, WRAM, ROM };

// One byte at an offset inside one memory. The same type seeds a fixture before the hook runs and
// lists the bytes that must hold afterwards.
struct HookByte {
    Memory memory;
    uint32_t offset;
    uint8_t value;
};

struct HookRegisters {
    // Each register defaults to 0, so an empty {} in a case means A, X and Y are all 0, both in
    // before and in after.
    uint16_t a = 0, x = 0, y = 0;
};

// Picks the count that k.cycles must show after the turn. Main is kMainCount, Own is kOwnCount
// (the accelerator's count left untouched), and MainPlusSpan is kMainCount + 37888 = 87888.
enum class Expected : uint8_t { Main, Own, MainPlusSpan };

// Every case starts with S = $01F0 and the stack bytes $34, $12, $C5 above it: a Return resumes at
// $1235 in the same bank, a Long return at $C5:1235.
constexpr uint16_t kHookStack = 0x01F0;
// The two counts differ, so the test can tell which clock a hook left the accelerator on.
constexpr int32_t kMainCount = 50000;
constexpr int32_t kOwnCount = 1000;

// The fields are seeded in the order name, title, hook address, registers before, seeded bytes,
// registers after, expected bytes, 24-bit resume address, time, and an optional carry. Carry is
// checked only when it is given.
struct NativeCase {
    const char* name;
    uint16_t title;
    uint32_t address;
    HookRegisters before;
    std::vector<HookByte> memory;
    HookRegisters after;
    std::vector<HookByte> expect;
    uint32_t resume;
    Expected time = Expected::Main;
    std::optional<uint8_t> carry{};
};

class Kx1Hooks : public Kx1Test {
protected:
    // Also called by hand at the start of each table case. Every case therefore starts from native
    // mode with P = 0, S = $01F0, the three stack bytes and both counts, not from what the
    // previous case left.
    void SetUp() override {
        Kx1Test::SetUp();
        mapAccelerator(2u << 20, 0x08);
        KX1& k = kx1();
        k.held = 0;
        k.flagE = 0;
        Cpu::setP(k, 0x00);  // native mode, 16-bit A and index, as the titles' routines run
        k.s = kHookStack;
        // The bytes at S+1, S+2 and S+3 in I-RAM are low, high and bank. Pulling $1234 and adding
        // one gives the $1235 resume address named above.
        for (const HookByte& b : {HookByte{Memory::I, 0x1F1, 0x34}, {Memory::I, 0x1F2, 0x12}, {Memory::I, 0x1F3, 0xC5}})
            byte(b) = b.value;
        sys->cycles = kMainCount;
        kx1().cycles = kOwnCount;
    }
    void TearDown() override {
        // The state-word table is global. Clearing it here keeps rows filled by one test or case
        // from matching in the next.
        g_stateWords4255 = {};
        Kx1Test::TearDown();
    }

    void setTitle(uint16_t title) {
        // Both the load's title number and its hook-address list follow the title, so the hooks'
        // conditions see that title.
        System::s_load.titleNumber = title;
        setTitleHookAddresses(title, System::s_load.hookAddresses);
    }
    static const HookTable& tableOf(uint16_t title) {
        // Titles up to 4254 use g_hooks4252, up to 4257 use g_hooks4255, and anything higher uses
        // g_hooks4258. For example, 4256 is above 4254 but not above 4257, so it maps to
        // g_hooks4255.
        return title <= 4254 ? g_hooks4252 : title <= 4257 ? g_hooks4255 : g_hooks4258;
    }
    void at(uint32_t address24) {
        // Splits a 24-bit address into bank and offset. For example, 0xC9DF8F gives pbr $C9 and pc
        // $DF8F.
        kx1().pc = uint16_t(address24);
        kx1().pbr = uint16_t(address24 >> 16);
    }
    // One accelerator turn of the title's loop, at most one instruction.
    void turn(uint16_t title) { runloop::interleaveWithHooks(*sys, 1, tableOf(title)); }

    // Returns a reference, so the same call both seeds a byte and reads it back for the check.
    uint8_t& byte(const HookByte& b) {
        KX1& k = kx1();
        switch (b.memory) {
            case Memory::I: return k.iram[b.offset];
            case Memory::W: return k.kx1Window[b.offset];
            case Memory::BW: return k.bwram[b.offset];
            case Memory::WRAM: return sys->workRam[b.offset];
            case Memory::ROM: break;
        }
        return sys->romImage[b.offset];
    }
    // Joins pbr and pc back into the 24-bit form used by NativeCase::resume and the expectations.
    uint32_t programAddress() { return programAddress24(kx1()); }
    // A NOP at a ROM address of the accelerator's view, so an instruction that runs there is seen
    // as one step of the program address.
    void placeNop(uint32_t address24) {
        // Looks up the accelerator's read-page entry for the bank and offset. The byte inside that
        // host block is the address masked to its low 12 bits.
        const uintptr_t entry = kx1().pages.read[pageIndex(uint8_t(address24 >> 16), uint16_t(address24))];
        // Only a host entry points at writable memory. If the entry is not one, ASSERT_TRUE
        // returns from placeNop alone and the test goes on with the failure recorded.
        ASSERT_TRUE(isHostEntry(entry));
        hostBlock(entry)[address24 & 0xFFF] = 0xEA;
    }
};

const char* memoryName(Memory m) {
    static const char* const names[] = {"I", "W", "BW", "WRAM", "ROM"};
    // Indexed by the enum's value, so this list must keep the order of Memory.
    return names[unsigned(m)];
}

TEST_F(Kx1Hooks, NativeHooksOnTheirFixtures) {
    const NativeCase cases[] = {
        // titles 4255-4257
        {"clear I-RAM", 4255, 0x008C20, {}, {{Memory::I, 0x000, 1}, {Memory::I, 0x7FF, 2}}, {},
         {{Memory::I, 0x000, 0}, {Memory::I, 0x7FF, 0}, {Memory::I, 0x1F2, 0}}, 0x008C23},
        {"clear the window", 4255, 0x008C2C, {}, {{Memory::W, 0x0000, 1}, {Memory::W, 0x1EFF, 2}, {Memory::W, 0x1F00, 3}},
         {}, {{Memory::W, 0x0000, 0}, {Memory::W, 0x1EFF, 0}, {Memory::W, 0x1F00, 3}}, 0x008C2F},
        {"fill every fourth byte", 4255, 0x00A9D2, {0x1234, 1, 7}, {{Memory::I, 0x28, 0x0A}, {Memory::I, 0x29, 0}},
         {0x12E0, 13, 7}, {{Memory::I, 2, 0xE0}, {Memory::I, 6, 0xE0}, {Memory::I, 10, 0xE0}, {Memory::I, 14, 0}},
         0x00A9E0},
        {"fill up to $FFFF ends past $FFFF", 4255, 0x00A9D2, {0, 1, 0}, {{Memory::I, 0x28, 0xFF}, {Memory::I, 0x29, 0xFF}},
         {0x00E0, 1, 0}, {{Memory::I, 0x7FE, 0xE0}, {Memory::I, 2, 0xE0}}, 0x00A9E0},
        {"choose an entry", 4255, 0x00AA26, {7, 7, 7},
         {{Memory::W, 0x4B6, 5}, {Memory::W, 0x4B8, 9}, {Memory::W, 0x4BA, 100}, {Memory::W, 0x23D + 4, 0x80},
          {Memory::W, 0x4BC, 9}, {Memory::W, 0x90E, 1}, {Memory::W, 0x912, 2}},
         {9, 122, 6}, {{Memory::I, 0x728, 9}, {Memory::I, 0x72C, 2}}, 0x00AA67},
        {"clear bit 14", 4255, 0x00AA8F, {}, {{Memory::W, 0x5B0, 0xFF}, {Memory::W, 0x5B1, 0xFF}, {Memory::W, 0x5B0 + 120, 1},
                                            {Memory::W, 0x5B1 + 120, 0x40}},
         {0x0001, 122, 0}, {{Memory::W, 0x5B1, 0xBF}, {Memory::W, 0x5B1 + 120, 0x00}}, 0x001235},
        // titles 4258-4260
        {"block copy from work RAM", 4258, 0x00A694, {0x2000, 0x007E, 0x0203},
         {{Memory::WRAM, 0x2000, 0x11}, {Memory::WRAM, 0x2001, 0x22}, {Memory::WRAM, 0x2004, 0x55}, {Memory::WRAM, 0x2005, 0x66},
          {Memory::WRAM, 0x2006, 0x77}, {Memory::BW, 0x630A, 0x99}},
         {0x6304, 0x007E, 0},
         {{Memory::BW, 0x6304, 0x11}, {Memory::BW, 0x6305, 0x22}, {Memory::BW, 0x6308, 0x55}, {Memory::BW, 0x6309, 0x66},
          {Memory::BW, 0x630A, 0x99}, {Memory::I, 0x656, 0x00}, {Memory::I, 0x657, 0x20}, {Memory::I, 0x658, 0x7E},
          {Memory::I, 0x65A, 0x04}, {Memory::I, 0x65B, 0x63}},
         0xC51235, Expected::Own},
        {"first nonzero byte", 4258, 0xC11D2D, {0, 5, 0}, {{Memory::BW, 0x540B + 3, 0x42}, {Memory::BW, 0x540B + 1, 0x43}},
         {0x0042, 3, 0}, {}, 0xC11D35},
        {"no nonzero byte", 4258, 0xC11D2D, {0x1234, 2, 0}, {}, {0, 0xFFFF, 0}, {}, 0xC11D41},
        {"first clear word", 4258, 0xC11D44, {0, 6, 0},
         {{Memory::BW, 0x29, 0x80}, {Memory::BW, 0x26, 0x34}, {Memory::BW, 0x27, 0x12}}, {0x1234, 4, 0}, {}, 0xC11D49},
        {"no clear word", 4258, 0xC11D44, {0, 2, 0},
         {{Memory::BW, 0x25, 0x80}, {Memory::BW, 0x22, 0xFF}, {Memory::BW, 0x23, 0xFF}, {Memory::I, 0x6D2, 0xCD},
          {Memory::I, 0x6D3, 0xAB}},
         {0xFFFF, 0xFFFE, 0xABCD}, {}, 0xC51235, Expected::Main, 0},
        {"return at once", 4258, 0xC12710, {1, 2, 3}, {}, {1, 2, 3}, {}, 0xC11235},
        {"clear the slots", 4258, 0xC127F8, {1, 2, 3},
         {{Memory::BW, 0x53EA, 1}, {Memory::BW, 0x53EB, 2}, {Memory::BW, 0x541C, 3}, {Memory::BW, 0x541D, 4}},
         {0, 0x541A, 0x541B},
         {{Memory::BW, 0x53EA, 1}, {Memory::BW, 0x53EB, 0}, {Memory::BW, 0x541C, 0}, {Memory::BW, 0x541D, 4}}, 0xC51235},
        {"used entry from 0", 4258, 0xC24CE0, {0, 0x30, 0},
         {{Memory::BW, 0x7736, 0xFF}, {Memory::BW, 0x7737, 0xFF}, {Memory::BW, 0x7738, 0x23}, {Memory::BW, 0x7739, 0x01}},
         {0x0123, 2, 0}, {{Memory::BW, 0x77F8, 2}, {Memory::BW, 0x77F9, 0}}, 0xC24CEE},
        {"no used entry from 60", 4258, 0xC24CE3, {0, 60, 0},
         {{Memory::BW, 0x7736 + 60, 0xFF}, {Memory::BW, 0x7737 + 60, 0xFF}, {Memory::BW, 0x7736 + 62, 0xFF},
          {Memory::BW, 0x7737 + 62, 0xFF}},
         {0x77FC, 64, 0}, {{Memory::BW, 0x77F8, 62}, {Memory::BW, 0x77FA, 0xFC}, {Memory::BW, 0x77FB, 0x77}}, 0xC51235},
        // titles 4252-4254
        {"clear the sprites", 4252, 0xC26DB6, {1, 2, 3}, {{Memory::I, 0x48, 0xFF}, {Memory::I, 0x4E2, 5}}, {0x36E0, 0xFC, 0},
         {{Memory::I, 0x48, 0x7F}, {Memory::I, 0x4E1, 0xE0}, {Memory::I, 0x6DD, 0xE0}, {Memory::I, 0x4E2, 5}}, 0xC21235},
        {"clear the sprites in 4253", 4253, 0xC26DAA, {}, {}, {0x36E0, 0xFC, 0}, {{Memory::I, 0x4E5, 0xE0}}, 0xC21235},
        {"clear the window tail", 4254, 0xC9AC7D, {},
         {{Memory::W, 0x1DEF, 1}, {Memory::W, 0x1DF0, 2}, {Memory::W, 0x1EFF, 3}, {Memory::W, 0x1F00, 4}},
         {0xFFFF, 0x7E78, 0x7F00},
         {{Memory::W, 0x1DEF, 1}, {Memory::W, 0x1DF0, 0}, {Memory::W, 0x1EFF, 0}, {Memory::W, 0x1F00, 4}}, 0xC91235},
        {"span point, x clamped to 247", 4252, 0xC9DF8F, {0, 0x4444, 0},
         {{Memory::I, 0x62, 10}, {Memory::I, 0x60, 0x2C}, {Memory::I, 0x61, 0x01}, {Memory::BW, 0x77D4, 0xFF}},
         {0, 0x77D4, 0}, {{Memory::BW, 0x77D4, 247}, {Memory::BW, 0x77D5, 247}}, 0xC91235, Expected::MainPlusSpan},
        {"span point in 4253, x -5 to 8", 4253, 0xC9DF69, {},
         {{Memory::I, 0x62, 207}, {Memory::I, 0x60, 0xFB}, {Memory::I, 0x61, 0xFF}, {Memory::BW, 0x77C0 + 414, 100},
          {Memory::BW, 0x77C1 + 414, 100}},
         {0, 0x77C0 + 414, 0}, {{Memory::BW, 0x77C0 + 414, 8}, {Memory::BW, 0x77C1 + 414, 100}}, 0xC91235,
         Expected::MainPlusSpan},
        {"span point past line 207", 4252, 0xC9DF8F, {0, 0x4444, 0}, {{Memory::I, 0x62, 208}, {Memory::BW, 0x795E, 50}},
         {0, 0x4444, 0}, {{Memory::BW, 0x795E, 50}}, 0xC91235, Expected::MainPlusSpan},
        {"span point on a negative line", 4252, 0xC9DF8F, {0, 0x4444, 0},
         {{Memory::I, 0x62, 0xFF}, {Memory::I, 0x63, 0xFF}, {Memory::BW, 0x77BE, 50}}, {0, 0x4444, 0},
         {{Memory::BW, 0x77BE, 50}}, 0xC91235, Expected::MainPlusSpan},
        {"full-height span point", 4252, 0xC9DFC5, {},
         {{Memory::I, 0x62, 223}, {Memory::I, 0x60, 0xFB}, {Memory::I, 0x61, 0xFF}, {Memory::BW, 0x7FBE, 0x10},
          {Memory::BW, 0x7FBF, 0x20}},
         {0, 0x7FBE, 0}, {{Memory::BW, 0x7FBE, 0}, {Memory::BW, 0x7FBF, 0x20}}, 0xC91235},
        {"indirect span point", 4253, 0xC9DFD2, {},
         {{Memory::I, 0x6A, 0x00}, {Memory::I, 0x6B, 0x50}, {Memory::I, 0x62, 3}, {Memory::I, 0x60, 100},
          {Memory::BW, 0x500C, 0x80}, {Memory::BW, 0x500D, 0x70}},
         {0, 0x500C, 0}, {{Memory::BW, 0x500C, 100}, {Memory::BW, 0x500D, 0x70}}, 0xC91235},
    };
    for (const NativeCase& c : cases) {
        SetUp();
        setTitle(c.title);
        KX1& k = kx1();
        k.a = c.before.a;
        k.x = c.before.x;
        k.y = c.before.y;
        // Carry is set before every hook. A case that expects carry 0, such as "no clear word",
        // therefore proves the hook cleared it.
        k.flagC = 1;
        for (const HookByte& b : c.memory) byte(b) = b.value;
        at(c.address);
        turn(c.title);
        // The trace is added after the turn but before every expectation, so each failure below is
        // labelled with the case name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(k.a, c.after.a);
        EXPECT_EQ(k.x, c.after.x);
        EXPECT_EQ(k.y, c.after.y);
        for (const HookByte& b : c.expect)
            EXPECT_EQ(byte(b), b.value) << memoryName(b.memory) << "[$" << std::hex << b.offset << "]";
        EXPECT_EQ(programAddress(), c.resume) << std::hex << programAddress();
        // Own means the hook ran on the accelerator's own clock. Main and MainPlusSpan mean it
        // left the accelerator on the main CPU's count, plus 37888 for the span hooks.
        const int32_t time = c.time == Expected::Main ? kMainCount
                             : c.time == Expected::Own ? kOwnCount
                                                       : kMainCount + 37888;
        EXPECT_EQ(k.cycles, time);
        if (c.carry) {
            EXPECT_EQ(k.flagC, *c.carry);
        }
        TearDown();
    }
}

// Where no hook fires the instruction there (a NOP) runs.
TEST_F(Kx1Hooks, HookAddressesCompareBankAndTitle) {
    struct Case {
        const char* name;
        uint16_t title;
        uint32_t address;
        bool fires;
    } const cases[] = {
        {"4255 at $01:89FE", 4255, 0x0189FE, false},
        {"4255 at $00:89FE", 4255, 0x0089FE, true},
        {"4253 at $C9:DF8F", 4253, 0xC9DF8F, false},
        {"4253 at $C9:DF69", 4253, 0xC9DF69, true},
        {"4252 at $C9:DF69", 4252, 0xC9DF69, false},
        {"4254 at $C9:DF8F", 4254, 0xC9DF8F, true},
        {"4256 at $07:8B05", 4256, 0x078B05, false},
        {"4256 at $07:8309", 4256, 0x078309, true},
        {"4257 at $07:8B05", 4257, 0x078B05, true},
    };
    // Each address gets a NOP first. Without a hook the turn runs it and the program address
    // becomes address + 1, while a hook that takes over leaves it elsewhere.
    for (const Case& c : cases) {
        SetUp();
        setTitle(c.title);
        placeNop(c.address);
        at(c.address);
        turn(c.title);
        SCOPED_TRACE(c.name);
        // Some hooks only adjust work RAM, writing $18 at $0500, and then let the instruction run.
        // The test counts either sign as the hook firing.
        const bool adjusted = sys->workRam[0x0500] == 0x18;
        const bool ranInstruction = programAddress() == c.address + 1;
        EXPECT_EQ(c.fires, adjusted || !ranInstruction) << std::hex << programAddress();
        TearDown();
    }
}

TEST_F(Kx1Hooks, WaitLeavesTheAcceleratorAtTheMainCount) {
    setTitle(4255);
    placeNop(0x0089FE);
    placeNop(0x0089FF);
    at(0x0089FE);
    // The Wait hook moves the accelerator's count up to the main count and leaves the program
    // address on the hooked instruction.
    turn(4255);
    EXPECT_EQ(kx1().cycles, kMainCount);
    EXPECT_EQ(programAddress(), 0x0089FEu);
    turn(4255);  // the main CPU has not moved: nothing runs
    EXPECT_EQ(kx1().cycles, kMainCount);
    EXPECT_EQ(programAddress(), 0x0089FEu);
    // Setting this I-RAM byte makes the Wait condition false. The next turn runs the NOP once even
    // though the main count has not changed.
    kx1().iram[0x10] = 1;
    turn(4255);  // the condition no longer holds, yet the main CPU has not moved: it still runs once
    EXPECT_EQ(programAddress(), 0x0089FFu);
    EXPECT_GT(kx1().cycles, kMainCount);
    turn(4255);  // now ahead: nothing runs until the main CPU moves
    EXPECT_EQ(programAddress(), 0x0089FFu);
    // Bringing the main count level with the accelerator lets the following turn run the NOP at
    // $89FF.
    sys->cycles = kx1().cycles;
    turn(4255);
    EXPECT_EQ(programAddress(), 0x008A00u);
}

TEST_F(Kx1Hooks, WaitRunsTheInstructionOnceTheMainCpuMoved) {
    setTitle(4258);
    placeNop(0x0082D4);
    at(0x0082D4);
    turn(4258);
    EXPECT_EQ(kx1().cycles, kMainCount);
    // For title 4258 the Wait condition ends on this BW-RAM byte. Moving the main count by 100 is
    // enough for the NOP to run.
    kx1().bwram[0x72A4] = 1;
    sys->cycles += 100;
    turn(4258);
    EXPECT_EQ(programAddress(), 0x0082D5u);
}

// $05:9D24 reads its caller's address (three bytes above S) and scales A, X and Y's low bytes.
TEST_F(Kx1Hooks, LightLevelScaling) {
    struct Case {
        uint32_t caller;
        uint16_t a, x, y;
        uint16_t wantA, wantX, wantY;
    } const cases[] = {
        {0x05CD6D, 0x1110, 0x2200, 0x3300, 0x1105, 0x2203, 0x3303},
        {0x05CD6D, 200, 100, 40, 150, 75, 30},
        {0x05CE3D, 200, 100, 40, 75, 37, 15},
        {0x05CE3D + 17 * 23, 0xAB08, 16, 255, 0xAB03, 6, 63 + 31},
        {0x05CE3D + 17 * 24, 200, 100, 40, 200, 100, 40},
        {0x05CE3E, 200, 100, 40, 200, 100, 40},
        {0x05CD6C, 16, 0, 0, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        setTitle(4255);
        KX1& k = kx1();
        // The return address is stored as caller + 3, low byte first, at S+1 to S+3. For example,
        // caller $05:CD6D is stored as $70, $CD, $05, overwriting the fixture's stack bytes.
        const uint32_t pushed = c.caller + 3;
        for (uint32_t n = 0; n < 3; ++n) k.iram[kHookStack + 1 + n] = uint8_t(pushed >> (8 * n));
        k.a = c.a;
        k.x = c.x;
        k.y = c.y;
        placeNop(0x059D24);
        at(0x059D24);
        turn(4255);
        SCOPED_TRACE(::testing::Message() << std::hex << c.caller << " " << c.a << " " << c.x << " " << c.y);
        // In the first case only the low bytes change: the high bytes $11, $22 and $33 stay. In
        // the last three cases, whose callers are not scaled, all three registers come back
        // unchanged.
        EXPECT_EQ(k.a, c.wantA);
        EXPECT_EQ(k.x, c.wantX);
        EXPECT_EQ(k.y, c.wantY);
        EXPECT_EQ(programAddress(), 0x059D25u) << "the instruction there runs";
        TearDown();
    }
}

TEST_F(Kx1Hooks, ColourMappingSkipsTheInstruction) {
    struct Case {
        uint32_t address;
        uint16_t a, want;
    } const cases[] = {
        {0xC9AE4F, 0x1234, 0x7FFF}, {0xC9AE4F, 0x3BFF, 0x739C}, {0xC9AE4F, 0x7D40, 0x4210}, {0xC9AF0B, 0x0000, 0x7FFF},
    };
    for (const Case& c : cases) {
        SetUp();
        setTitle(4259);
        kx1().a = c.a;
        // The NOP sits three bytes past the hook. Ending at address + 4 shows the hook skipped the
        // instruction at the hook address and the turn then ran the NOP.
        placeNop(c.address + 3);
        at(c.address);
        turn(4259);
        EXPECT_EQ(kx1().a, c.want) << std::hex << c.a;
        EXPECT_EQ(programAddress(), c.address + 4) << "three bytes skipped, then the next instruction ran";
        TearDown();
    }
}

TEST_F(Kx1Hooks, SkipWhenBusyMovesTheProgramAddress) {
    setTitle(4255);
    placeNop(0x05B58B);
    placeNop(0x05B59F);
    at(0x05B58B);
    turn(4255);
    EXPECT_EQ(programAddress(), 0x05B58Cu) << "bit 7 clear: the instruction there ran";
    // Setting bit 7 of I-RAM $92 makes the hook move the program address to $05:B59F, where the
    // second NOP runs.
    kx1().iram[0x92] = 0x80;
    at(0x05B58B);
    turn(4255);
    EXPECT_EQ(programAddress(), 0x05B5A0u) << "bit 7 set: the instruction at $B59F ran";
}

TEST_F(Kx1Hooks, ColourResetWritesWorkRamAndRom) {
    struct Case {
        uint16_t colour;
        bool writes;
    } const cases[] = {{0x4211, false}, {0x4210, true}, {0x5ECF, true}, {0x0000, false}};
    for (const Case& c : cases) {
        SetUp();
        setTitle(4255);
        // The ROM offsets checked below must lie inside the image, or the hook writes only work
        // RAM (see the short-image test).
        ASSERT_GT(sys->romSize, 0x13E5EAu);
        sys->workRam[0x0500] = uint8_t(c.colour);
        sys->workRam[0x0501] = uint8_t(c.colour >> 8);
        // Saved before the turn, so the no-write cases can show the image byte was left as it was.
        const uint8_t imageByte = sys->romImage[0x13E5D6];
        at(0xD3E4EC);
        turn(4255);
        const uint8_t* rom = sys->romImage;
        SCOPED_TRACE(c.colour);
        if (c.writes) {
            EXPECT_EQ(sys->workRam[0x0500], 0);
            EXPECT_EQ(sys->workRam[0x0501], 0);
            EXPECT_EQ((std::vector<uint8_t>{rom[0x13E5EA], rom[0x13E5D6], rom[0x13E5DB], rom[0x13E5E0]}),
                      (std::vector<uint8_t>{0xEE, 0x28, 0x48, 0x88}));
        } else {
            EXPECT_EQ(sys->workRam[0x0500], uint8_t(c.colour));
            EXPECT_EQ(rom[0x13E5D6], imageByte) << "the image's own byte";
        }
        TearDown();
    }
}

// The ROM bytes lie past the end of a 1 MiB image: only work RAM changes.
TEST_F(Kx1Hooks, ColourResetLeavesAShortImageAlone) {
    setTitle(4255);
    // Remapping after setTitle gives a 1 MiB image. The assertion then confirms the ROM offsets
    // lie past its end.
    mapAccelerator(1u << 20, 0x08);
    ASSERT_LT(sys->romSize, 0x13E5D6u);
    sys->workRam[0x0500] = 0x10;
    sys->workRam[0x0501] = 0x42;
    at(0xD3E4EC);
    turn(4255);
    EXPECT_EQ(sys->workRam[0x0500], 0);
}

TEST_F(Kx1Hooks, StateWordsOfTheTitle) {
    const StateWordRow rows[] = {
        {0x1111222233334444, StateWordAction::Colour4210},
        {0x0000000000000001, StateWordAction::Colour5ECF},
        {0x0000000000000002, StateWordAction::RomOneByte},
        {0xFFFF000000000003, StateWordAction::RomFourBytes},
    };
    auto setState = [&](uint64_t word) {
        // Splits the 64-bit word into four 16-bit values, highest first, stored low byte first.
        // For example, 0x1111222233334444 puts $1111 at $0566 and $4444 at $0596.
        const uint16_t offsets[] = {0x0566, 0x0568, 0x0594, 0x0596};
        for (int n = 0; n < 4; ++n) {
            const uint16_t value = uint16_t(word >> (48 - 16 * n));
            sys->workRam[offsets[n]] = uint8_t(value);
            sys->workRam[offsets[n] + 1] = uint8_t(value >> 8);
        }
    };
    // Each run re-runs SetUp and uses title 4257, whose hooks come from g_hooks4255. The rows are
    // appended through count, which TearDown has reset to zero.
    auto run = [&](uint64_t word, bool tableFilled) {
        SetUp();
        setTitle(4257);
        if (tableFilled) {
            for (const StateWordRow& row : rows) g_stateWords4255.rows[g_stateWords4255.count++] = row;
        }
        setState(word);
        at(0xD3E4C8);
        turn(4257);
    };
    const uint8_t* rom = nullptr;
    run(0x1111222233334444, false);
    EXPECT_EQ(sys->workRam[0x0500], 0) << "the empty table never matches";
    TearDown();
    run(0x1111222233334444, true);
    // The Colour4210 row writes $4210 at $0500, low byte first.
    EXPECT_EQ(sys->workRam[0x0500], 0x10);
    EXPECT_EQ(sys->workRam[0x0501], 0x42);
    TearDown();
    run(1, true);
    EXPECT_EQ(sys->workRam[0x0500], 0xCF);
    EXPECT_EQ(sys->workRam[0x0501], 0x5E);
    TearDown();
    run(2, true);
    rom = sys->romImage;
    EXPECT_EQ(rom[0x13E5EA], 0xCC);
    TearDown();
    run(0xFFFF000000000003, true);
    rom = sys->romImage;
    EXPECT_EQ((std::vector<uint8_t>{rom[0x13E5EA], rom[0x13E5D6], rom[0x13E5DB], rom[0x13E5E0]}),
              (std::vector<uint8_t>{0xCC, 0x24, 0x44, 0x84}));
    TearDown();
    // The last check refills the table by hand so it can set $0501 before the turn. A nonzero byte
    // there keeps even a matching word from writing.
    SetUp();
    setTitle(4257);
    for (const StateWordRow& row : rows) g_stateWords4255.rows[g_stateWords4255.count++] = row;
    setState(0x1111222233334444);
    sys->workRam[0x0501] = 1;
    at(0xD3E4C8);
    turn(4257);
    EXPECT_EQ(sys->workRam[0x0500], 0) << "only while WRAM $0500 and $0501 are both 0";
}

TEST_F(Kx1Hooks, RowCopyAndDrawColour) {
    setTitle(4255);
    // Fills the 160-byte source row with 1 to 160. $0708 and $07A7 then hold its first and last
    // bytes, and $07A8 must keep $99, which shows the copy stopped at 160 bytes.
    for (uint32_t n = 0; n < 160; ++n) sys->workRam[0x17878 + n] = uint8_t(n + 1);
    sys->workRam[0x07A8] = 0x99;
    at(0xD41C2B);
    turn(4255);
    EXPECT_EQ(sys->workRam[0x0708], 1);
    EXPECT_EQ(sys->workRam[0x07A7], 160);
    EXPECT_EQ(sys->workRam[0x07A8], 0x99);
    // This hook writes $6318 at $0500, low byte first. The same $18 is what
    // HookAddressesCompareBankAndTitle checks as its sign of an adjustment.
    at(0x078B05);
    turn(4255);
    EXPECT_EQ(sys->workRam[0x0500], 0x18);
    EXPECT_EQ(sys->workRam[0x0501], 0x63);
}

// A copy source on a page without a host pointer (the register page at $00:2100) is left to the
// title's own code.
TEST_F(Kx1Hooks, BlockCopyFromARegisterPageRunsTheInstruction) {
    setTitle(4260);
    // A makes the copy start at $00:2100, a page with no host pointer, so the hook declines and
    // the NOP runs.
    kx1().a = 0x2100;
    kx1().x = 0x0000;
    kx1().y = 0x0003;
    ASSERT_EQ(sys->hostPointer(0x00, 0x2100), nullptr);
    placeNop(0x00A694);
    at(0x00A694);
    turn(4260);
    EXPECT_EQ(programAddress(), 0x00A695u);
    EXPECT_EQ(kx1().iram[0x656], 0);
}

TEST_F(Kx1Hooks, TitleHookAddressesFollowTheTitle) {
    uint32_t addresses[10];
    setTitleHookAddresses(4253, addresses);
    // Entry 7 holds a different address for 4253 and 4254, and 0 for 4255, so the list depends on
    // the title and not only its group.
    EXPECT_EQ(addresses[7], 0xC9DF69u);
    setTitleHookAddresses(4254, addresses);
    EXPECT_EQ(addresses[7], 0xC9DF8Fu);
    setTitleHookAddresses(4255, addresses);
    EXPECT_EQ(addresses[7], 0u);
    // Every row address of each table, and every 4253 address checked against g_hooks4252, must
    // pass that table's prefilter. Otherwise the prefilter would turn the address away before its
    // hook is looked up.
    for (const HookTable* table : {&g_hooks4252, &g_hooks4255, &g_hooks4258}) {
        for (size_t n = 0; n < table->count; ++n)
            EXPECT_TRUE(table->prefilter.mayHook(table->rows[n].address)) << std::hex << table->rows[n].address;
    }
    for (uint32_t address : kTitleHookAddresses4253) EXPECT_TRUE(g_hooks4252.prefilter.mayHook(address));
}

}  // namespace
}  // namespace KMRD::test
