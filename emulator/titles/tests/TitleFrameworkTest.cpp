// The per-title framework end to end: trigger forms on the bus of our own title cartridges, and what
// the emulator's load prepares for the per-title code.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "emulator/shell/fuzz/FixtureMachine.h"
#include "emulator/shell/tools/VxromWriter.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/tests/TitleRig.h"

namespace KMRD {
namespace {

using titles::at22;
using titles::at23;
using titles::at24;

// ---- the trigger forms on their own

struct TriggerCase {
    uint32_t word;     // the program word after the opcode fetch
    uint32_t address;  // the game address of the instruction
    bool at22, at23, at24;
};

TEST(TitleTriggers, CompareTheWordAfterTheOpcodeInTheirForm) {
    const TriggerCase cases[] = {
        {0x01D5A0, 0x01D59F, true, true, true},
        {0x81D5A0, 0x01D59F, true, true, false},    // the mirror bank
        {0x41D5A0, 0x01D59F, true, false, false},   // bank bit 6
        {0xC1D5A0, 0x01D59F, true, false, false},
        {0x0101D5A0, 0x01D59F, true, true, true},   // PC carried past bit 23
        {0x010000, 0x00FFFF, true, true, true},     // the opcode at the bank's last byte
        {0x01D59F, 0x01D59F, false, false, false},  // the opcode's own address: not yet fetched
        {0x00D5A0, 0x01D59F, false, false, false},  // another bank, the same 16-bit PC
        {0x02D5A0, 0x01D59F, false, false, false},
        {0x01D5A1, 0x01D59F, false, false, false},
    };
    for (const TriggerCase& c : cases) {
        CPU cpu{};
        cpu.programCounter = c.word;
        EXPECT_EQ(at22(cpu, c.address), c.at22) << std::hex << "word $" << c.word << " address $" << c.address;
        EXPECT_EQ(at23(cpu, c.address), c.at23) << std::hex << "word $" << c.word << " address $" << c.address;
        EXPECT_EQ(at24(cpu, c.address), c.at24) << std::hex << "word $" << c.word << " address $" << c.address;
    }
}

// ---- test-only variants that count how often each form fires, then run the default

uint32_t g_triggerAddress = 0;
int g_fired22 = 0, g_fired23 = 0, g_fired24 = 0;

struct CountingVariants : CPU {
    template <uint8_t Opcode>
    void count() {
        g_fired22 += at22(*this, g_triggerAddress);
        g_fired23 += at23(*this, g_triggerAddress);
        g_fired24 += at24(*this, g_triggerAddress);
        defaultBody<Opcode>(*this);
    }
};

template <uint8_t Opcode>
CpuHandler countingVariant() {
    return static_cast<CpuHandler>(&CountingVariants::count<Opcode>);
}

class TitleFramework : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

struct BusCase {
    const char* cartridge;
    uint16_t title;
    uint8_t mapping;
    uint8_t opcode;
    CpuHandler variant;
    uint32_t address;  // the routine's first instruction
    int calls;         // through how many banks the cartridge calls it
    int fired22, fired23, fired24;
};

// The cartridges call one routine through several banks; the variant sits on its first instruction
// (a slot the title table lists) and counts each form against one of those banks.
TEST_F(TitleFramework, TriggerFormsOnTheBus) {
    const BusCase cases[] = {
        {TRIGGERS_HIROM_BIN, 4272, 21, 0x8D, countingVariant<0x8D>(), 0x01D59F, 4, 4, 2, 1},
        {TRIGGERS_LOROM_BIN, 4124, 20, 0xA9, countingVariant<0xA9>(), 0x008EE0, 2, 2, 2, 1},
    };
    for (const BusCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "title " << c.title);
        testing::TitleRig rig(zund::besideProgram(c.cartridge), {c.title, c.mapping, 0});
        ASSERT_TRUE(rig.loaded()) << rig.error();
        ASSERT_TRUE(registerTitleVariant(c.title, c.opcode, c.variant));
        rig.reset();
        ASSERT_EQ(CPU::s_opcodeDispatch[c.opcode], c.variant);
        g_triggerAddress = c.address;
        g_fired22 = g_fired23 = g_fired24 = 0;
        const uint8_t notDone[] = {0};
        rig.pokeWorkRam(0, notDone);
        ASSERT_GE(rig.runFramesUntil([&] { return rig.workRam(0) == 1; }, 60), 0) << "the cartridge never finished";
        EXPECT_EQ(rig.workRam(0x10), c.calls);
        EXPECT_EQ(g_fired22, c.fired22);
        EXPECT_EQ(g_fired23, c.fired23);
        EXPECT_EQ(g_fired24, c.fired24);
    }
}

// ---- the load: families counted by rows of our own

int g_registeredA = 0, g_registeredB = 0;
std::vector<std::pair<char, uint16_t>> g_stored;  // (row, title) of each address setter call

void registerFamilyA() {
    ++g_registeredA;
    registerTitleVariant(4272, 0x8D, countingVariant<0x8D>());
}
void registerFamilyB() { ++g_registeredB; }
void storeRow4272(uint16_t title) { g_stored.emplace_back('a', title); }
void storeRows4124(uint16_t title) { g_stored.emplace_back('b', title); }
void storeRows4245(uint16_t title) { g_stored.emplace_back('c', title); }

constexpr titles::TitleAddressRow kRowsA[] = {{4272, 4272, storeRow4272}, {4124, 4128, storeRows4124}};
constexpr titles::TitleAddressRow kRowsB[] = {{4245, 4247, storeRows4245}};
const titles::TitleFamily kFamilyA{registerFamilyA, kRowsA};
const titles::TitleFamily kFamilyB{registerFamilyB, kRowsB};
const titles::TitleFamily* const kCountingFamilies[] = {&kFamilyA, &kFamilyB};

std::vector<uint8_t> readFile(const std::string& path) {
    fixturemachine::FixtureImage image(path);
    image.bytes.resize(image.length);
    return image.bytes;
}

// The loaded machine runs on the image in place: it stays here until the next load.
bool loadImage(const std::vector<uint8_t>& bytes) {
    static fixturemachine::FixtureImage image;
    image.bytes = bytes;
    image.length = uint32_t(bytes.size());
    image.bytes.resize(8 * 1024 * 1024, 0);
    return fixturemachine::loadFixtureMachine(image);
}

void expectDefaultHandlerSet(const char* when) {
    SCOPED_TRACE(when);
    for (int opcode = 0; opcode < 256; ++opcode)
        EXPECT_EQ(CPU::s_opcodeDispatch[opcode], defaultHandler(uint8_t(opcode))) << "opcode " << opcode;
    EXPECT_EQ(KMRDEmuCore::s_system->stepFunction, static_cast<CpuHandler>(&CPU::step));
}

TEST_F(TitleFramework, LoadPreparesTheTitle) {
    titles::useTitleFamilies(kCountingFamilies);
    g_registeredA = g_registeredB = 0;
    g_stored.clear();
    const std::vector<uint8_t> image = readFile(zund::besideProgram(TRIGGERS_HIROM_IMAGE));

    // Title 4272: every family registers before the first power-on, only 4272's setter runs.
    ASSERT_TRUE(loadImage(image));
    EXPECT_EQ(g_kmrdEmu.titleNumber, 4272);
    EXPECT_EQ(g_registeredA, 1);
    EXPECT_EQ(g_registeredB, 1);
    EXPECT_EQ(g_stored, (std::vector<std::pair<char, uint16_t>>{{'a', 4272}}));
    EXPECT_EQ(CPU::s_opcodeDispatch[0x8D], countingVariant<0x8D>());
    g_kmrdEmu.Unload();

    // A second load stores the addresses again and registers nothing.
    ASSERT_TRUE(loadImage(image));
    EXPECT_EQ(g_registeredA, 1);
    EXPECT_EQ(g_registeredB, 1);
    EXPECT_EQ(g_stored, (std::vector<std::pair<char, uint16_t>>{{'a', 4272}, {'a', 4272}}));
    g_kmrdEmu.Unload();

    // Titles without variants keep the defaults, also after a reset, and no setter runs for them.
    const std::vector<uint8_t> rom = readFile(zund::besideProgram(TRIGGERS_HIROM_BIN));
    for (const uint16_t title : {uint16_t(4101), uint16_t(4292), uint16_t(65535)}) {
        SCOPED_TRACE(::testing::Message() << "title " << title);
        VxromLayout layout;
        layout.titleNumber = title;
        layout.mappingKind = 21;
        ASSERT_TRUE(loadImage(buildVxrom(rom, layout)));
        expectDefaultHandlerSet("after the load");
        g_kmrdEmu.Reset();
        expectDefaultHandlerSet("after a reset");
        g_kmrdEmu.Unload();
    }
    EXPECT_EQ(g_stored.size(), 2u);
    EXPECT_EQ(g_registeredA, 1);
}

}  // namespace
}  // namespace KMRD
