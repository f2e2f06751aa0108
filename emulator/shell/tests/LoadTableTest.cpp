// KMRDEmu::Load over generated images: container checks, chip and title switches, set-up values.
#include <functional>

#include "emulator/apu/SoundCPU.h"
#include "emulator/cpu/System.h"
#include "emulator/cpu/TitleSettingsLoad.h"
#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/shell/ColourTables.h"
#include "emulator/shell/LoadHooks.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/titles/HostCallOut.h"
#include "emulator/titles/rompatches/RomPatches.h"

namespace shell_test {
namespace {

using KMRD::System;

// A ROM of 64 KiB whose reset vector points at a BRA-to-self loop.
std::vector<uint8_t> idleRom(size_t size = 0x10000) {
    // The ROM is filled with 0xFF; only sizes of at least 32 KiB get the loop, the map byte and
    // the vector, so the 0x100-byte ROM below stays all 0xFF.
    std::vector<uint8_t> rom(size, 0xFF);
    if (size >= 0x8000) {
        // The displacement 0xFE is -2, so the branch lands on itself.
        rom[0x0000] = 0x80;  // $00:8000 BRA $8000
        rom[0x0001] = 0xFE;
        rom[0x7FD5] = 0x20;  // map byte of a mapping-kind-20 header
        // Little-endian: 0x00 and then 0x80 make $8000, where the loop sits.
        rom[0x7FFC] = 0x00;  // reset vector $8000
        rom[0x7FFD] = 0x80;
    }
    return rom;
}

// adjust edits the layout after the title and chip are set, so a row can add PCM data or the DMA
// field on top of them.
std::vector<uint8_t> titleImage(uint16_t title, uint8_t chip = 0, std::function<void(VxromLayout&)> adjust = nullptr) {
    VxromLayout layout;
    layout.titleNumber = title;
    layout.chipKind = chip;
    if (adjust) adjust(layout);
    return buildVxrom(idleRom(), layout);
}

// The images are blank apart from an idle loop, so the ROM patches of the patched titles among them
// are created and not applied (their own tests load prepared images).
class LoadTable : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        // CreateOnly builds the title's patch object without applying it; TearDown returns to
        // Apply before the base class unloads, so later tests load with patches applied.
        loadhooks::setRomPatchApplication(loadhooks::RomPatchApplication::CreateOnly);
    }
    void TearDown() override {
        loadhooks::setRomPatchApplication(loadhooks::RomPatchApplication::Apply);
        LoadTest::TearDown();
    }
};

TEST_F(LoadTable, GeneratedImages) {
    // status is what load must return; check, when set, then looks at the loaded or refused state.
    struct Row {
        const char* name;
        std::vector<uint8_t> file;
        int32_t status;
        std::function<void(KMRDEmu&)> check;
    };
    std::vector<uint8_t> noHeader = titleImage(4000);
    // Each damaged image starts valid and has one little-endian 4-byte field overwritten; the
    // field at 20 is set to 0 here, and to ten bytes before the end below so the header block is
    // cut.
    putLittleEndian(noHeader, 20, 0, 4);
    std::vector<uint8_t> romOutside = titleImage(4000);
    // The field at header + 1 becomes 0x20000, twice the 64 KiB ROM, so the ROM runs past the file
    // end.
    putLittleEndian(romOutside, kVxromHeaderOffset + 1, 0x20000, 4);
    std::vector<uint8_t> romOffsetZero = titleImage(4000);
    // The field at 8 set to 0 is refused as "ROM data".
    putLittleEndian(romOffsetZero, 8, 0, 4);
    std::vector<uint8_t> headerCut = titleImage(4000);
    putLittleEndian(headerCut, 20, uint32_t(headerCut.size() - 10), 4);
    // The PCM data is added so the image has one; the field at header + 5 is then set to
    // 0x7FFFFFFF.
    std::vector<uint8_t> pcmOutside = titleImage(4000, 0, [](VxromLayout& l) { l.pcmData.assign(64, 1); });
    putLittleEndian(pcmOutside, kVxromHeaderOffset + 5, 0x7FFFFFFF, 4);
    std::vector<uint8_t> dmaOutside = titleImage(4671, 0, [](VxromLayout& l) { l.dmaField = true; });
    // The last four bytes are set to the image's own length, so the DMA block begins at the file
    // end.
    putLittleEndian(dmaOutside, uint32_t(dmaOutside.size() - 4), uint32_t(dmaOutside.size()), 4);
    // Title 4671 without the DMA field is refused as "DMA data field".
    std::vector<uint8_t> dmaMissing = titleImage(4671);

    const Row rows[] = {
        {"header offset 0", noHeader, 15, [](KMRDEmu& e) {
             // A refused load leaves no system behind.
             EXPECT_EQ(KMRDEmuCore::s_system, nullptr);
             EXPECT_EQ(e.refusal, "header block");
         }},
        {"header block cut by the file end", headerCut, 15, [](KMRDEmu& e) { EXPECT_EQ(e.refusal, "header block"); }},
        {"ROM past the file end", romOutside, 15, [](KMRDEmu& e) { EXPECT_EQ(e.refusal, "ROM data"); }},
        {"ROM offset 0", romOffsetZero, 15, [](KMRDEmu& e) { EXPECT_EQ(e.refusal, "ROM data"); }},
        {"PCM past the file end", pcmOutside, 15, [](KMRDEmu& e) { EXPECT_EQ(e.refusal, "PCM data"); }},
        {"DMA block past the file end", dmaOutside, 15, [](KMRDEmu& e) { EXPECT_EQ(e.refusal, "DMA data block"); }},
        {"DMA field missing", dmaMissing, 15, [](KMRDEmu& e) { EXPECT_EQ(e.refusal, "DMA data field"); }},
        {"chip 6, title 4255", titleImage(4255, 6), 0, [](KMRDEmu&) {
             // Chip 6 fits the accelerator; kx1.io is 0x200 for titles 4255 and 4260 and 0x400 for
             // 4254 and 4261, the rows just outside them.
             EXPECT_EQ(System::s_load.acceleratorStepLimit, 1);
             EXPECT_TRUE(System::s_load.acceleratorFitted);
             EXPECT_EQ(KMRD::CPU::internalCycle, 0x800);
             EXPECT_EQ(KMRDEmuCore::s_system->kx1.io, 0x200u);
         }},
        {"chip 6, title 4260", titleImage(4260, 6), 0, [](KMRDEmu&) { EXPECT_EQ(KMRDEmuCore::s_system->kx1.io, 0x200u); }},
        {"chip 6, title 4261", titleImage(4261, 6), 0, [](KMRDEmu&) { EXPECT_EQ(KMRDEmuCore::s_system->kx1.io, 0x400u); }},
        {"chip 6, title 4254", titleImage(4254, 6), 0, [](KMRDEmu&) { EXPECT_EQ(KMRDEmuCore::s_system->kx1.io, 0x400u); }},
        {"chip 6: the accelerator as built, held", titleImage(4000, 6), 0, [](KMRDEmu&) {
             // As built, the accelerator is held, with all three windows on cartridge RAM and its
             // IRAM and system pointers on this system.
             const System& sys = *KMRDEmuCore::s_system;
             const KMRD::KX1& k = sys.kx1;
             EXPECT_EQ(k.held, 1);
             EXPECT_EQ(k.bwram, sys.cartridgeRam);
             EXPECT_EQ(k.cpuWindow, sys.cartridgeRam);
             EXPECT_EQ(k.kx1Window, sys.cartridgeRam);
             EXPECT_EQ(k.iram, sys.acceleratorIram);
             EXPECT_EQ(k.system, &sys);
             EXPECT_EQ(k.bwramProtectArea, 15);
             EXPECT_EQ(k.resetVectorAddress, 0x2203);
             EXPECT_EQ(k.irqVectorAddressEmulation, 0x2207);
         }},
        {"chip 2, title 4361", titleImage(4361, 2), 0, [](KMRDEmu&) {
             // With chip 2, title 4361 gets the command coprocessor; with chip 0 the same title
             // sets chipKind5 instead, so the chip kind decides between them.
             EXPECT_TRUE(System::s_load.commandCoprocessorFitted);
             EXPECT_FALSE(System::s_load.chipKind5);
         }},
        {"chip 0, title 4361", titleImage(4361, 0), 0, [](KMRDEmu&) {
             EXPECT_FALSE(System::s_load.commandCoprocessorFitted);
             EXPECT_TRUE(System::s_load.chipKind5);
         }},
        {"title 4272", titleImage(4272, 9), 0, [](KMRDEmu& e) {
             // Title 4272 is double width and keeps the default colour tables.
             EXPECT_EQ(e.widthFactor, 2);
             EXPECT_EQ(KMRD::bWideSpanEndOdd, 1u);
             EXPECT_FALSE(e.colourTablesAlternate);
             EXPECT_EQ(e.colourTables[0], defaultColourTables().rows[0][0]);
         }},
        {"title 4500", titleImage(4500), 0, [](KMRDEmu&) {
             EXPECT_EQ(KMRD::bOptColumnFromX, 1u);   // P5
             EXPECT_EQ(KMRD::bModeZeroBg3Reset, 1u); // P6
             EXPECT_EQ(KMRD::bOptFullRow, 1u);       // P7
             EXPECT_EQ(KMRD::bMode7OverFix, 1u);     // P9
             EXPECT_EQ(KMRD::bMode7ExtFlips, 1u);    // P15
             // bWideSpanEndOdd stays 0 here, unlike title 4272 above.
             EXPECT_EQ(KMRD::bWideSpanEndOdd, 0u);
         }},
        {"PCM data of 100 bytes", titleImage(4000, 0, [](VxromLayout& l) { l.pcmData.assign(100, 7); l.pcmTable.assign(13, 1); }),
         0, [](KMRDEmu&) {
             // The sizes are not byte counts: 100 data bytes read as 3 and 13 table bytes as 2,
             // while the first data byte is the 7 written.
             EXPECT_EQ(KMRDEmuCore::s_system->audio.dsp.pcmDataSize, 3u);
             EXPECT_EQ(KMRDEmuCore::s_system->audio.dsp.pcmIndexSize, 2u);
             EXPECT_EQ(KMRDEmuCore::s_system->audio.dsp.pcmData[0], 7);
         }},
        {"title 4670", titleImage(4670), 0, [](KMRDEmu&) {
             const uint8_t* ram = KMRDEmuCore::s_system->cartridgeRam;
             // Title 4670 starts cartridge RAM with the 8-byte "KMRDSRAM" tag, fills the rest up
             // to its capacity with 0xFF and places it on a 32-byte boundary.
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(ram), 8), "KMRDSRAM");
             EXPECT_EQ(ram[8], 0xFF);
             EXPECT_EQ(ram[System::kCartridgeRamCapacity - 1], 0xFF);
             EXPECT_EQ(reinterpret_cast<uintptr_t>(ram) % 32, 0u);
         }},
        {"title 4671", titleImage(4671, 0, [](VxromLayout& l) { l.dmaField = true; l.dmaBlockInRom = 0x100; }), 0,
         [this](KMRDEmu& e) {
             // The DMA block pointer lands inside the test's own image buffer, at the ROM offset
             // plus the 0x100 from the layout, which is why the lambda captures this.
             EXPECT_EQ(KMRDEmuCore::s_system->cartridgeRam[8], 0x60);
             EXPECT_EQ(KMRD::pStreamDataBlock, image.data() + kVxromRomOffset + 0x100);
             EXPECT_EQ(KMRD::nStreamDataBlockSize, e.container.dmaBlockSize);
             EXPECT_EQ(e.dmaDataBlock(), KMRD::pStreamDataBlock);
         }},
        {"title 4115", titleImage(4115), 0, [](KMRDEmu& e) {
             int32_t width = 0, height = 0;
             // GetScreenSize returns the width and writes the height: 256 by 220 for this title.
             EXPECT_EQ(e.GetScreenSize(&width, &height), 256);
             EXPECT_EQ(height, 220);
         }},
        {"ROM below 64 KiB", buildVxrom(idleRom(0x100), VxromLayout{}), 0, [](KMRDEmu& e) {
             // Below 64 KiB no ROM image is set, yet RunFrame still has to run.
             EXPECT_EQ(KMRDEmuCore::s_system->romImage, nullptr);
             e.RunFrame();  // frames still run
         }},
        {"title 4668", titleImage(4668), 0, [](KMRDEmu&) {
             // Title 4668 gets the Zephyrun2 patch class, built with a cycle budget of 216 and its
             // title number.
             auto* patches = dynamic_cast<KMRD::RomPatches_Zephyrun2*>(KMRD::g_romPatches);
             ASSERT_NE(patches, nullptr);
             EXPECT_EQ(patches->cycleBudget, 216);
             EXPECT_EQ(patches->title, 4668u);
         }},
        {"title 65535", titleImage(65535), 0, [](KMRDEmu&) {
             // A title number found in no list falls to the catch-all patch class.
             EXPECT_NE(dynamic_cast<KMRD::RomPatches_NotYetSplitByGameAndCategory*>(KMRD::g_romPatches), nullptr);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // output adds the captured stdout to a failure; each row unloads so the next one loads
        // into a fresh system.
        EXPECT_EQ(load(row.file), row.status) << output;
        if (row.check) row.check(emu);
        emu.Unload();
    }
}

// The size is that of the frame GetFrame exports: overscan on ($2133 bit 2), then a frame that latches
// its 239 lines.
TEST_F(LoadTable, ScreenSizeOfA512WideTitleIn239LineMode) {
    // Title 4272 is 512 wide; writing 0x04 to $2133 in bank 0 sets overscan, and the frame run
    // after it latches 239 lines.
    ASSERT_EQ(load(titleImage(4272)), 0);
    KMRDEmuCore::s_system->write8(0, 0x2133, 0x04);
    emu.RunFrame();
    int32_t width = 0, height = 0;
    EXPECT_EQ(emu.GetScreenSize(&width, &height), 512);
    EXPECT_EQ(height, 239);
}

// The callback set through the shell is the one the titles' call-out reaches (titles::callHostCallOut,
// which the BRK variants of families 4667 and 4668 make), with the context it was given and the
// argument the call-out passes; a new load forgets it, so that the call-out then calls nothing.
TEST_F(LoadTable, WriteCallbackAndMute) {
    ASSERT_EQ(load(titleImage(4668)), 0);
    struct Seen {
        int calls = 0;
        void* context = nullptr;
        int32_t argument = -1;
    };
    // Static so that the lambda, which captures nothing and so converts to a plain function
    // pointer, can still reach it; it is cleared at each run.
    static Seen seen;
    seen = {};
    int owner = 0;
    emu.SetWriteCallback([](void* context, int32_t argument) { seen = {seen.calls + 1, context, argument}; }, &owner);
    // A direct call of the call-out passes argument 0 to the callback.
    KMRD::titles::callHostCallOut(*KMRDEmuCore::s_system);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.context, &owner);
    EXPECT_EQ(seen.argument, 0);
    emu.Unload();
    ASSERT_EQ(load(titleImage(4668)), 0);
    KMRD::titles::callHostCallOut(*KMRDEmuCore::s_system);
    // The new load forgets the callback, so the count stays at 1.
    EXPECT_EQ(seen.calls, 1) << "the callback of the load before was called";
    // A mute value of 3 is stored as 1, and 0 turns muting off again.
    emu.SetAudioMuted(3);
    EXPECT_EQ(AudioOutput::s_output.muted, 1);
    emu.SetAudioMuted(0);
    EXPECT_EQ(AudioOutput::s_output.muted, 0);
}

// The switches a title and chip kind get, as one comparable row.
std::vector<int64_t> switches() {
    // Load settings and loose globals of the CPU, renderer and sound CPU in one vector, so a
    // single EXPECT_EQ compares them all in a fixed order.
    const KMRD::LoadSettings& s = System::s_load;
    return {s.titleNumber, s.commandCoprocessorFitted, s.chipKind3, s.coprocessor7F40Fitted, s.chipKind5,
            s.acceleratorFitted, s.graphicsCoprocessorFitted, s.acceleratorStepLimit, s.mathHoldCount,
            s.nmiHoldOption, s.irqHoldOption, s.lineHistoryOption, KMRD::CPU::internalCycle, KMRD::nTitleNumber,
            KMRD::bAcceleratorFitted, KMRD::nNmiHoldOff, KMRD::bLinePostProcess, KMRD::bMosaicFastPaths,
            KMRD::SoundCPU::s_titleNumber, KMRD::SoundCPU::s_cycleCost};
}

// The shell's load and the test loader write the same switches.
TEST_F(LoadTable, SettingsAgreeWithTheTestLoader) {
    // 6 titles times 4 chips give 24 loads; the shell's switches are taken, the system unloaded,
    // and then the test loader writes its switches for the same title and chip over them.
    for (uint16_t title : {4000, 4150, 4242, 4252, 4363, 4382}) {
        for (uint8_t chip : {0, 2, 6, 12}) {
            SCOPED_TRACE(testing::Message() << "title " << title << " chip " << int(chip));
            ASSERT_EQ(load(titleImage(title, chip)), 0);
            const std::vector<int64_t> shell = switches();
            emu.Unload();
            KMRD::testing::loadSettingsFor({title, 20, chip});
            EXPECT_EQ(shell, switches());
        }
    }
}

// The switches the load writes (through applyTitleSettings), against their title lists, at the edges of
// each list.
TEST_F(LoadTable, SwitchesFollowTheirTitleLists) {
    using Read = int64_t (*)();
    // Each reader widens one switch to int64_t so every row has one type; the trailing label is
    // the list the switch comes from.
    const Read nmiHold = [] { return int64_t(System::s_load.nmiHoldOption); };                // C2
    const Read irqHold = [] { return int64_t(System::s_load.irqHoldOption); };                // C3
    const Read mathHold = [] { return int64_t(System::s_load.mathHoldCount); };               // C4
    const Read nmiHoldOff = [] { return int64_t(KMRD::nNmiHoldOff); };                        // C5
    const Read linePostProcess = [] { return int64_t(KMRD::bLinePostProcess); };              // P3
    const Read lineHistory = [] { return int64_t(System::s_load.lineHistoryOption); };        // P3
    const Read mosaicFastPaths = [] { return int64_t(KMRD::bMosaicFastPaths); };              // P13
    const Read accelerator = [] { return int64_t(KMRD::bAcceleratorFitted); };
    const Read cycleCost = [] { return int64_t(KMRD::SoundCPU::s_cycleCost); };               // A1
    const struct {
        uint16_t title;
        const char* name;
        Read read;
        int64_t expected;
    } rows[] = {
        {4241, "C2", nmiHold, 0}, {4242, "C2", nmiHold, 1}, {4243, "C2", nmiHold, 0}, {4343, "C2", nmiHold, 1},
        {4362, "C2", nmiHold, 0}, {4363, "C2", nmiHold, 1}, {4365, "C2", nmiHold, 1}, {4366, "C2", nmiHold, 0},
        {4244, "C3", irqHold, 0}, {4245, "C3", irqHold, 1}, {4247, "C3", irqHold, 1}, {4248, "C3", irqHold, 0},
        {4265, "C3", irqHold, 1}, {4267, "C3", irqHold, 1}, {4268, "C3", irqHold, 0}, {4338, "C3", irqHold, 1},
        {4339, "C3", irqHold, 1}, {4340, "C3", irqHold, 0},
        {4242, "C4", mathHold, 6}, {4264, "C4", mathHold, 0}, {4265, "C4", mathHold, 6}, {4267, "C4", mathHold, 6},
        {4268, "C4", mathHold, 0}, {4363, "C4", mathHold, 17}, {4365, "C4", mathHold, 17}, {4366, "C4", mathHold, 0},
        {4242, "C5", nmiHoldOff, 6}, {4265, "C5", nmiHoldOff, 0}, {4363, "C5", nmiHoldOff, 17},
        {4365, "C5", nmiHoldOff, 17}, {4366, "C5", nmiHoldOff, 0},
        {4149, "P3", linePostProcess, 0}, {4150, "P3", linePostProcess, 1}, {4153, "P3", linePostProcess, 1},
        {4154, "P3", linePostProcess, 0}, {4150, "P3 line history", lineHistory, 1},
        {4153, "P3 line history", lineHistory, 1}, {4154, "P3 line history", lineHistory, 0},
        {4247, "P13", mosaicFastPaths, 0}, {4248, "P13", mosaicFastPaths, 1}, {4249, "P13", mosaicFastPaths, 0},
        {4252, "P13", mosaicFastPaths, 1}, {4254, "P13", mosaicFastPaths, 1}, {4255, "P13", mosaicFastPaths, 0},
        {4316, "P13", mosaicFastPaths, 1}, {4318, "P13", mosaicFastPaths, 1}, {4319, "P13", mosaicFastPaths, 0},
        {4382, "P13", mosaicFastPaths, 1}, {4383, "P13", mosaicFastPaths, 0},
        {4251, "accelerator", accelerator, 0}, {4252, "accelerator", accelerator, 1},
        {4260, "accelerator", accelerator, 1}, {4261, "accelerator", accelerator, 0},
        {4382, "accelerator", accelerator, 1}, {4383, "accelerator", accelerator, 0},
        {4294, "A1", cycleCost, 4064}, {4342, "A1", cycleCost, 4688}, {4396, "A1", cycleCost, 5013},
        {4372, "A1", cycleCost, 5232}, {4369, "A1", cycleCost, 5296}, {4389, "A1", cycleCost, 5296},
        {4202, "A1", cycleCost, 5369}, {4397, "A1", cycleCost, 5369}, {4201, "A1", cycleCost, 4656},
        {4398, "A1", cycleCost, 4656}, {4000, "A1", cycleCost, 4656},
    };
    // applyTitleSettings is called directly with chip 0, without a load; rows pair titles just
    // inside and outside a list, e.g. C2 gives 0 for 4241, 1 for 4242 and 0 for 4243.
    for (const auto& row : rows) {
        KMRD::applyTitleSettings(row.title, 0);
        EXPECT_EQ(row.read(), row.expected) << row.name << " of title " << row.title;
    }
}

TEST(ColourTables, TellingRows) {
    // Levels of the first ten colour steps for second argument 15 and 8; at 15 the two sets differ
    // only at steps 4 and 8 (33 against 32, 66 against 65).
    const int defaultAt15[] = {0, 8, 16, 24, 33, 41, 49, 57, 66, 74};
    const int alternateAt15[] = {0, 8, 16, 24, 32, 41, 49, 57, 65, 74};
    const int defaultAt8[] = {0, 4, 9, 13, 18, 22, 26, 31, 35, 40};
    const int alternateAt8[] = {0, 4, 8, 12, 17, 21, 26, 30, 34, 39};
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(defaultColourLevel(c, 15), defaultAt15[c]) << c;
        EXPECT_EQ(alternateColourLevel(c, 15), alternateAt15[c]) << c;
        EXPECT_EQ(defaultColourLevel(c, 8), defaultAt8[c]) << c;
        EXPECT_EQ(alternateColourLevel(c, 8), alternateAt8[c]) << c;
    }
    // Step 31 at 15 reaches 255 in both sets.
    EXPECT_EQ(defaultColourLevel(31, 15), 255);
    EXPECT_EQ(alternateColourLevel(31, 15), 255);
    // Word layout: red with 0xFF in byte 0, green in byte 2, blue in byte 3.
    EXPECT_EQ(defaultColourTables().rows[0][15][31], 0xFFFFu);
    // In row 1 the 0xFF sits in byte 2, and row 2 holds the alternate step 4 value of 32 in byte
    // 3.
    EXPECT_EQ(defaultColourTables().rows[1][15][31], 0xFF0000u);
    EXPECT_EQ(alternateColourTables().rows[2][15][4], 32u << 24);
    // 4139 is on the alternate list and 4272 is not, matching 4272's load above, which keeps the
    // default tables.
    EXPECT_TRUE(usesAlternateColourTables(4139));
    EXPECT_FALSE(usesAlternateColourTables(4272));
}

TEST_F(LoadTable, AlternateListTitleTakesTheAlternateSet) {
    ASSERT_EQ(load(titleImage(4139)), 0);
    EXPECT_TRUE(emu.colourTablesAlternate);
    // Index 16 + 15 of the emulator's table must equal row 1, entry 15 of the alternate set.
    EXPECT_EQ(emu.colourTables[16 + 15], alternateColourTables().rows[1][15]);
}

} // namespace
} // namespace shell_test
