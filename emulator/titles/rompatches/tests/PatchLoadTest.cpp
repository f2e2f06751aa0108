// The patch object through the emulator's load: images of a patched title refused, prepared or loaded
// with the patches skipped, and the object's countdown as the display's flash-filter gate.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/LoadHooks.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/titles/rompatches/TitleFixture.h"
#include "emulator/titles/rompatches/tests/PatchTableOverride.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/flash/FlashFilterSet.h"
#include "emulator/video/flash/TarzicDriver.h"

namespace rompatches_test {
namespace {

using KMRD::PatchOperation;
using KMRD::PatchStep;
using KMRD::TitlePatches;

// Fixture for the load tests. SetUp selects flash-filter mode 2 before any test loads. TearDown
// puts the patch application back to Apply, destroys any filters built on g_gamescreen and sets
// the mode to 100 before the base class tears down, so a row that switched to CreateOnly, or a
// test that built filters, leaves neither behind for the next test.
class RomPatches : public shell_test::LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        g_gamescreen.flashFilterMode = 2;
    }
    void TearDown() override {
        loadhooks::setRomPatchApplication(loadhooks::RomPatchApplication::Apply);
        flash::destroyFlashFilters(g_gamescreen);
        g_gamescreen.flashFilterMode = 100;
        LoadTest::TearDown();
    }

    static std::vector<uint8_t> idleRom() { return shell_test::readBinary(zund::besideProgram(PATCH_IDLE_ROM).c_str()); }
    // Wraps the ROM in a VXROM container carrying the given title number, so the same bytes load
    // either as patched title 4000 or as 4001, which kTable does not list.
    static std::vector<uint8_t> image(const std::vector<uint8_t>& rom, uint16_t title) {
        VxromLayout layout;
        layout.titleNumber = title;
        return buildVxrom(rom, layout);
    }
};

// The table gives title 4000 one step in the other set: a block at 0x100 that must read 5A A5 and
// is then rewritten to 01 02.
constexpr uint8_t kExpected[] = {0x5A, 0xA5};
constexpr uint8_t kReplacement[] = {0x01, 0x02};
constexpr PatchOperation kBlock[] = {KMRD::patchBlock(0x100, kExpected, kReplacement)};
constexpr PatchStep kSteps[] = {{KMRD::kOtherSet, kBlock}};
constexpr TitlePatches kTable[] = {{4000, kSteps}};

TEST_F(RomPatches, ImagesOfAPatchedTitle) {
    // The override lasts for this test only; its destructor restores the real table.
    KMRD::testing::PatchTableOverride use(kTable);
    const std::vector<uint8_t> blank = idleRom();
    // The block at 0x100 must lie inside the image, and an image below 64 KiB keeps no ROM image
    // at all.
    ASSERT_GE(blank.size(), 0x10000u);
    std::vector<uint8_t> prepared = blank;
    // prepareTitleFixture puts the compared bytes in place; an empty string means it reported no
    // error.
    ASSERT_EQ(KMRD::prepareTitleFixture(prepared, kSteps), "");
    std::vector<uint8_t> patched = prepared;
    // What a successful Apply leaves: the replacement 01 02 written at 0x100 and 0x101.
    patched[0x100] = 0x01;
    patched[0x101] = 0x02;
    std::vector<uint8_t> flipped = prepared;
    // Changes the second compared byte, so the block's comparison fails on that byte.
    ASSERT_EQ(KMRD::flipFixtureByte(flipped, 0x101), "");
    const std::vector<uint8_t> tiny(0x100, 0xFF);  // below 64 KiB: the load keeps no ROM image

    using Application = loadhooks::RomPatchApplication;
    struct Row {
        const char* name;
        std::vector<uint8_t> rom;
        uint16_t title;
        Application application;
        int32_t status;
        const std::vector<uint8_t>* romAfter;  // the image as the game sees it, for a load that succeeds
    };
    // Status 80 marks a refused load: the blank image lacks 5A A5, the flipped image differs at
    // 0x101, and the tiny image has nothing to compare against. CreateOnly loads the blank image
    // untouched, and title 4001 loads whatever its bytes are.
    const Row rows[] = {
        {"blank image", blank, 4000, Application::Apply, 80, nullptr},
        {"blank image, patches skipped", blank, 4000, Application::CreateOnly, 0, &blank},
        {"prepared image", prepared, 4000, Application::Apply, 0, &patched},
        {"one compared byte flipped", flipped, 4000, Application::Apply, 80, nullptr},
        {"a title without patches", blank, 4001, Application::Apply, 0, &blank},
        {"no ROM image", tiny, 4000, Application::Apply, 80, nullptr},
        {"no ROM image, a title without patches", tiny, 4001, Application::Apply, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        loadhooks::setRomPatchApplication(row.application);
        EXPECT_EQ(load(image(row.rom, row.title)), row.status) << output;
        // Checked on every row, refused ones included: the load always leaves a patch object whose
        // title is the one in the container.
        ASSERT_NE(KMRD::g_romPatches, nullptr);
        EXPECT_EQ(KMRD::g_romPatches->title, row.title);
        // Null for refused rows, and for the tiny image, which has no ROM image to compare.
        if (row.romAfter != nullptr) {
            const KMRD::System& sys = *KMRDEmuCore::s_system;
            ASSERT_EQ(sys.romSize, row.romAfter->size());
            EXPECT_EQ(std::memcmp(sys.romImage, row.romAfter->data(), sys.romSize), 0);
        }
        // Unloads between rows so that each load starts from nothing.
        emu.Unload();
    }
}

// A title cartridge loaded with -fp 2: a countdown stored through the loaded title's object holds the
// display's filters off, so three of four presented frames pass unfiltered and the fourth is processed
// (from a reset: its snapshot countdown starts at 132).
TEST_F(RomPatches, GateIsTheDisplaysGate) {
    // PATCH_IDLE_IMAGE carries title 4100 in its container.
    ASSERT_EQ(load(shell_test::readBinary(zund::besideProgram(PATCH_IDLE_IMAGE).c_str())), 0) << output;
    ASSERT_NE(KMRD::g_romPatches, nullptr);
    EXPECT_EQ(KMRD::g_romPatches->title, 4100u);
    // The 256 by 224 source rectangle must be set before the filters are built; it matches the
    // picture's 256 * 224 * 4 bytes.
    g_gamescreen.sourceRect[2] = 256;
    g_gamescreen.sourceRect[3] = 224;
    flash::buildFlashFilters(g_gamescreen);
    FlashFilterSet* set = flash::flashFiltersOf(g_gamescreen);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->selector, 0);

    // A countdown of 3 holds the first three asks of the gate.
    KMRD::g_romPatches->SetFlashFilterCountdown(3);
    std::vector<uint8_t> picture(256 * 224 * 4, 0x80);
    std::vector<int32_t> snapshotCountdowns;
    for (int frame = 0; frame < 4; ++frame) {
        flash::ApplyTarzic(g_gamescreen, picture.data());
        snapshotCountdowns.push_back(set->large->snapshotCountdown);
    }
    EXPECT_EQ(snapshotCountdowns, (std::vector<int32_t>{-1, -1, -1, 132}));
    // The hold is spent after three frames, and the fourth ask does not take the countdown below
    // 0.
    EXPECT_EQ(KMRD::g_romPatches->countdown.load(), 0);
}

}  // namespace
}  // namespace rompatches_test
