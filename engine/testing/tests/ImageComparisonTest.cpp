/*
 * Tests CompareWithGolden: how the per-channel tolerance and the differing share decide a match,
 * the actual and diff pictures written on a mismatch, and how a missing golden, the update
 * variable and a size mismatch are handled. Each test gets a fresh temporary folder that is
 * removed afterwards.
 */
#include "engine/testing/ImageComparison.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace dwen::testing;

namespace {

class ImageComparisonTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dwen_golden_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Clearing the variable in both SetUp and TearDown means an outside setting or an
        // interrupted test cannot turn a comparison into an update.
        unsetenv("DWEN_UPDATE_GOLDENS");
    }
    void TearDown() override {
        unsetenv("DWEN_UPDATE_GOLDENS");
        std::filesystem::remove_all(folder_);
    }

    // 10 x 10 pixels x 4 channels = 400 bytes, all set to value, alpha included.
    static RgbaImage Filled(std::uint8_t value) {
        RgbaImage image;
        image.width = 10;
        image.height = 10;
        image.pixels.assign(400, value);
        return image;
    }

    std::string folder_;
};

} // namespace

TEST_F(ImageComparisonTest, ToleranceAndShareDecideAndFailuresLeaveActualAndDiff) {
    const std::string golden = folder_ + "/golden.png";
    ASSERT_TRUE(WritePng(golden, Filled(100)));

    RgbaImage actual = Filled(100);
    // Two of the 100 pixels are altered, a share of 0.02.
    for (int i = 0; i < 4; ++i) {
        actual.pixels[i] = 103; // pixel 0 off by 3 in every channel
    }
    actual.pixels[4 * 50] = 90; // pixel 50 off by 10 in red
    struct Case {
        ImageTolerance tolerance;
        bool matches;
    };
    // Tolerance 3 lets pixel 0 pass (3 is not more than 3), which leaves 1 of 100 pixels
    // differing, a share of 0.01. That passes with a share of 0.01 and fails with 0. Tolerance 10
    // leaves no pixel differing. With tolerance 0 both pixels differ, a share of 0.02, which
    // passes at 0.02 but not at 0.019.
    const Case cases[] = {
        {{0, 0.0}, false}, {{3, 0.0}, false}, // pixel 50 still differs
        {{3, 0.01}, true}, {{10, 0.0}, true}, {{0, 0.02}, true}, {{0, 0.019}, false},
    };
    for (const Case& c : cases) {
        const std::string output = folder_ + "/out";
        // Clearing the folder for each case means the actual.png check reflects only that case.
        std::filesystem::remove_all(output);
        const auto result = CompareWithGolden(actual, golden, output, c.tolerance);
        EXPECT_EQ(result.matches, c.matches)
            << int(c.tolerance.channelTolerance) << " " << c.tolerance.differingShare;
        EXPECT_EQ(std::filesystem::exists(output + "/actual.png"), !c.matches);
        if (!c.matches) {
            RgbaImage diff;
            ASSERT_TRUE(ReadPng(output + "/diff.png", diff));
            EXPECT_EQ(diff.pixels[4 * 50], 255); // differing: red
            EXPECT_EQ(diff.pixels[4 * 50 + 1], 0);
            // Pixel 20 is unaltered at 100 and is expected to come out as 25 in green.
            EXPECT_EQ(diff.pixels[4 * 20 + 1], 25); // matching: dimmed grey
        }
    }
}

TEST_F(ImageComparisonTest, MissingGoldenFailsUnlessAnUpdateWritesIt) {
    const std::string golden = folder_ + "/new/golden.png";
    // The golden's folder "new" does not exist, yet the failed comparison still writes actual.png
    // into the output folder.
    EXPECT_FALSE(CompareWithGolden(Filled(7), golden, folder_ + "/out").matches);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/out/actual.png"));

    setenv("DWEN_UPDATE_GOLDENS", "1", 1);
    EXPECT_TRUE(CompareWithGolden(Filled(7), golden, folder_ + "/out").matches);
    unsetenv("DWEN_UPDATE_GOLDENS");
    // Passing without the variable shows that the update really wrote the golden file.
    EXPECT_TRUE(CompareWithGolden(Filled(7), golden, folder_ + "/out").matches);

    RgbaImage smaller = Filled(7);
    smaller.width = 5;
    smaller.pixels.resize(200);
    // The image is now 5 x 10 against a 10 x 10 golden. It fails, and the message must name the
    // actual size.
    const auto result = CompareWithGolden(smaller, golden, folder_ + "/out");
    EXPECT_FALSE(result.matches);
    EXPECT_NE(result.message.find("size 5x10"), std::string::npos) << result.message;
}
