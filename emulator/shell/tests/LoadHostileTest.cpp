// The hostile images of the rom_image seed corpus through the start-up check and KMRDEmu::Load: each
// reaches its status through the intended refusal, with one message line naming the section.
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/fuzz/HostileImages.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/titles/rompatches/TitlePatchTable.h"

namespace shell_test {
namespace {

// The fixture ROM from which hostileImages derives every seed.
std::vector<uint8_t> loadcheckRom() {
    return readBinary(LOADCHECK_ROM);
}

TEST(LoadHostile, EachSeedReachesItsRefusal) {
    AudioOutput::s_noAudio = 1;
    const std::vector<fuzz::HostileImage> images = fuzz::hostileImages(loadcheckRom());
    // Keeps a missing or shrunken corpus from passing with too few seeds.
    ASSERT_GT(images.size(), 90u);
    for (const fuzz::HostileImage& seed : images) {
        SCOPED_TRACE(seed.name);
        KMRDEmu emu;
        uint32_t capacity = 0;
        // The buffer comes with its capacity, and the seed is copied in before the start-up check
        // reads it.
        uint8_t* data = allocateRomImage(seed.bytes.size(), capacity);
        ASSERT_NE(data, nullptr);
        std::copy(seed.bytes.begin(), seed.bytes.end(), data);
        testing::internal::CaptureStdout();
        // The start-up check runs first; only an image it accepts goes to Load, from the buffer
        // g_settings now holds, and only a load that returns 0 runs three frames.
        int32_t status = acceptRomImage(data, uint32_t(seed.bytes.size()), capacity, seed.name);
        const bool checked = status == 0;
        if (checked) status = emu.Load(g_settings.romImage.data, uint32_t(g_settings.romFileSize), nullptr);
        if (checked && status == 0)
            for (int frame = 0; frame < 3; ++frame) emu.RunFrame();
        const std::string output = testing::internal::GetCapturedStdout();
        // A valid container of a title with ROM patches holds none of the bytes they compare: refused.
        const bool patched = checked && !KMRD::patchStepsOf(emu.titleNumber).empty();
        emu.Unload();
        releaseRomImage(g_settings.romImage);

        if (seed.status != fuzz::kAnyStatus) {
            // A seed expecting 0 whose title carries ROM patches ends with 80 instead; every other
            // seed must reach its own status.
            EXPECT_EQ(status, seed.status == 0 && patched ? 80 : seed.status);
        }
        // A named refusal must sit in the single output line, after "Bad .vxrom image" and between
        // ": " and " at 0x".
        if (!seed.refusal.empty()) {
            EXPECT_EQ(emu.refusal, seed.refusal);
            EXPECT_NE(output.find("Bad .vxrom image"), std::string::npos) << output;
            EXPECT_NE(output.find(": " + seed.refusal + " at 0x"), std::string::npos) << output;
            EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        } else if (seed.status == 15) {
            // Status 15 with no refusal name prints only the generic format line.
            EXPECT_EQ(output, "Bad .vxrom format !\n");
        }
    }
}

TEST(LoadHostile, RefusalLineNamesOffsetSizeAndLength) {
    std::vector<uint8_t> image = buildVxrom(std::vector<uint8_t>(65536, 0), VxromLayout{});
    // Rewrites the ROM size field to 4194304 bytes, far past the 65600-byte image (64 KiB of ROM
    // after a 64-byte container start, the ROM at 0x40).
    putLittleEndian(image, kVxromHeaderOffset + 1, 4194304, 4);
    VxromContainer container;
    std::string refusal;
    std::string detail;
    // Passing a detail string asks for the section's offset, size and the image length as well.
    EXPECT_EQ(readVxromContainer(image.data(), uint32_t(image.size()), container, refusal, &detail), 15);
    EXPECT_EQ(detail, "ROM data at 0x40, 4194304 bytes, outside the 65600-byte image");
}

} // namespace
} // namespace shell_test
