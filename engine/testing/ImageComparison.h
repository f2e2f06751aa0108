#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dwen::testing {

// Tightly packed RGBA rows, top row first.
struct RgbaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

struct ImageTolerance {
    // A channel differing by more than this makes its pixel differ.
    std::uint8_t channelTolerance = 0;
    // The share of differing pixels (0..1) that still passes.
    double differingShare = 0.0;
};

struct ImageComparison {
    bool matches = false;
    std::string message; // why not, with the counts
};

// Compares an image with the golden PNG at goldenPath. On a mismatch (or a missing or unreadable golden)
// writes "actual.png" and "diff.png" (differing pixels red, matching ones a dimmed grey of the actual) into
// outputDirectory. With DWEN_UPDATE_GOLDENS=1 in the environment the golden is (re)written from the image
// and the comparison passes: look at the new file before committing it.
ImageComparison CompareWithGolden(const RgbaImage& actual, const std::string& goldenPath,
                                  const std::string& outputDirectory, ImageTolerance tolerance = {});

// Reads a PNG into RGBA; false when it cannot be read.
bool ReadPng(const std::string& path, RgbaImage& image);
bool WritePng(const std::string& path, const RgbaImage& image);

// Reads the bound framebuffer's rectangle with glReadPixels and turns GL's bottom-up rows top row first.
RgbaImage ReadFramebuffer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

} // namespace dwen::testing
