#pragma once
// The check of a family cartridge that fills the screen with one colour: the newest frame exported,
// every pixel that colour, its PNG kept in the picture folder and its hash compared with the one
// recorded after the PNG was looked at.

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>

#include "emulator/ppu/testing/PictureCheck.h"

namespace KMRD::testing {

inline void expectFlatPicture(System& sys, uint16_t shown, const std::string& pngName, uint64_t hash) {
    const test::Picture picture = test::exportPicture(sys, 1);
    ASSERT_GT(picture.width, 0);
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.at(x, y) != test::toRgb(shown) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << picture.at(x, y);
    EXPECT_EQ(wrong, 0);
    const std::string png = test::writePicturePng(picture, pngName);
    EXPECT_FALSE(png.empty());
    const uint64_t actual = test::pictureHash(picture);
    EXPECT_EQ(actual, hash) << "actual hash 0x" << std::hex << actual << " (picture in " << png << ")";
}

}  // namespace KMRD::testing
