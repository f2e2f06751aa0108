#pragma once
// The check of a family cartridge's picture: the newest frame exported, every pixel the colour
// expected (one colour for the whole screen, or one by position), its PNG kept in the picture folder
// and its hash compared with the one recorded after the PNG was looked at.

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>

#include "emulator/ppu/testing/PictureCheck.h"

namespace KMRD::testing {

// The same for a picture whose colour changes by position: `shownAt(x, y)` gives each pixel's.
template <typename ColourAt>
void expectPicture(System& sys, ColourAt shownAt, const std::string& pngName, uint64_t hash) {
    const test::Picture picture = test::exportPicture(sys, 1);
    ASSERT_GT(picture.width, 0);
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.at(x, y) != test::toRgb(shownAt(x, y)) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << picture.at(x, y);
    EXPECT_EQ(wrong, 0);
    const std::string png = test::writePicturePng(picture, pngName);
    EXPECT_FALSE(png.empty());
    const uint64_t actual = test::pictureHash(picture);
    EXPECT_EQ(actual, hash) << "actual hash 0x" << std::hex << actual << " (picture in " << png << ")";
}

inline void expectFlatPicture(System& sys, uint16_t shown, const std::string& pngName, uint64_t hash) {
    expectPicture(sys, [shown](int, int) { return shown; }, pngName, hash);
}

}  // namespace KMRD::testing
