// Title 4139: the prepared image through the emulator's load with -fp 2 and -fp 1, the flash filters'
// settings, and the frames the filters process on a cartridge whose flash screen (mode 0, BG1 at
// (0, 7)) shows on its frames 30-39, presented through the display's flash-filter step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/titles/rompatches/TitlePatchTable.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/flash/FlashFilterSet.h"
#include "emulator/video/flash/TarzicDriver.h"

namespace quillomar_test {
namespace {

std::vector<uint8_t> cartridgeBytes(const char* path) {
    return shell_test::readBinary(zund::besideProgram(path).c_str());
}

class Quillomar : public shell_test::LoadTest {
protected:
    void TearDown() override {
        flash::destroyFlashFilters(g_gamescreen);
        g_gamescreen.flashFilterMode = 100;
        LoadTest::TearDown();
    }
    int32_t loadWith(int32_t flashFilterOption) {
        g_gamescreen.flashFilterMode = flashFilterOption;
        return load(cartridgeBytes(FLASH_SCREEN_IMAGE));
    }
};

TEST_F(Quillomar, FlashAnimationIsReplacedOnlyWithFlashFilters) {
    const std::vector<uint8_t> fixture = cartridgeBytes(FLASH_SCREEN_ROM);
    const std::span<const KMRD::PatchStep> steps = KMRD::patchStepsOf(4139);
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_EQ(steps[0].operations.size(), 1u);
    const KMRD::PatchOperation& animation = steps[0].operations[0];
    ASSERT_EQ(animation.offset, 0xA805Du);
    ASSERT_EQ(animation.length, 62u);

    ASSERT_EQ(loadWith(2), 0) << output;
    const KMRD::System& sys = *KMRDEmuCore::s_system;
    ASSERT_EQ(sys.romSize, fixture.size());
    std::vector<uint8_t> patched = fixture;
    std::memcpy(patched.data() + 0xA805D, animation.replacement, 62);
    EXPECT_NE(patched, fixture);
    EXPECT_EQ(std::memcmp(sys.romImage, patched.data(), sys.romSize), 0);
    emu.Unload();

    ASSERT_EQ(loadWith(1), 0) << output;
    EXPECT_EQ(std::memcmp(KMRDEmuCore::s_system->romImage, fixture.data(), fixture.size()), 0);
}

TEST(QuillomarPatches, FlashAnimationPastTheImageIsRefused) {
    const std::vector<uint8_t> fixture = cartridgeBytes(FLASH_SCREEN_ROM);
    for (const uint32_t size : {0xA805Du + 61, 0xA805Du}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> rom(fixture.begin(), fixture.begin() + size);
        EXPECT_EQ(KMRD::createRomPatches(4139, 2).ApplyGuarded(rom.data(), uint32_t(rom.size())), 80);
    }
}

TEST_F(Quillomar, FiltersOnlyOnTheFlashScreen) {
    ASSERT_EQ(loadWith(2), 0) << output;
    const int32_t frame[4] = {0, 0, 256, 224};
    std::copy(std::begin(frame), std::end(frame), g_gamescreen.sourceRect);
    flash::buildFlashFilters(g_gamescreen);
    FlashFilterSet* set = flash::flashFiltersOf(g_gamescreen);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->selector, 2);
    set->forEachFilter([](auto& filter) {
        EXPECT_EQ(filter.height, 128);
        EXPECT_EQ(filter.borderRows, 0);
        EXPECT_EQ(filter.gainMin, 0.25f);
    });

    // A processed frame moves a filter's snapshot countdown off any value it held (to -1 and on from
    // there when the filters come on).
    constexpr int32_t kUntouched = 1000;
    const KMRD::System& sys = *KMRDEmuCore::s_system;
    std::vector<uint8_t> picture(256 * 224 * 4);
    std::vector<bool> flashScreen;
    std::vector<int> processed;
    for (int n = 0; n < 60; ++n) {
        // The cartridge's NMIs so far number the frame about to run.
        const int shown = sys.workRam[0] | sys.workRam[1] << 8;
        flashScreen.push_back(shown >= 30 && shown <= 39);
        emu.RunFrame();
        std::fill(picture.begin(), picture.end(), 0x60);
        set->firstSmall->snapshotCountdown = set->secondSmall->snapshotCountdown = set->large->snapshotCountdown = kUntouched;
        flash::ApplyTarzic(g_gamescreen, picture.data());
        const bool first = set->firstSmall->snapshotCountdown != kUntouched;
        EXPECT_EQ(set->secondSmall->snapshotCountdown != kUntouched, first) << n;
        // The large filter is reset with the others when the filters come on, and never runs.
        EXPECT_TRUE(set->large->snapshotCountdown == kUntouched || set->large->snapshotCountdown == -1) << n;
        if (first) processed.push_back(n);
    }
    ASSERT_EQ(std::ranges::count(flashScreen, true), 10);

    // Every frame off the flash screen stores a countdown of 2, which holds that frame and the next one
    // off: the filters process the flash-screen frames whose previous frame was on it too.
    std::vector<int> expected;
    for (int n = 1; n < 60; ++n)
        if (flashScreen[n] && flashScreen[n - 1]) expected.push_back(n);
    EXPECT_EQ(processed, expected);
    EXPECT_EQ(expected.size(), 9u);
}

TEST(QuillomarPatches, FlashFilterSettingsOfAnotherFrameSize) {
    FlashFilterSet* set = createFlashFilterSet();
    ASSERT_NE(set, nullptr);
    const int32_t frame[4] = {0, 0, 512, 239};
    ASSERT_TRUE(KMRD::createRomPatches(4139, 3).ConfigureFlashFilter(*set, frame, 1));
    set->forEachFilter([](auto& filter) {
        EXPECT_EQ(filter.gridWidth, 512);
        EXPECT_EQ(filter.activeRows, 128);
        EXPECT_EQ(filter.gainMin, 0.25f);
    });
    destroyFlashFilterSet(set);
}

}  // namespace
}  // namespace quillomar_test
