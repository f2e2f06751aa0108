/*
 * Reads, writes and compares RGBA images for golden-image tests. CompareWithGolden either rewrites
 * the golden when DWEN_UPDATE_GOLDENS is 1, or loads it and counts pixels that have any channel
 * beyond the tolerance. It accepts the image when their share of all pixels stays within the
 * limit. On each failure it writes actual.png and a red-on-grey diff.png to the output directory.
 * ReadFramebuffer turns GL's bottom-up rows into the top-down order the PNG functions use.
 */
#include "engine/testing/ImageComparison.h"

#include <GLES2/gl2.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace dwen::testing {

namespace {

bool UpdateRequested() {
    const char* value = std::getenv("DWEN_UPDATE_GOLDENS");
    // Only the exact value 1 turns on update mode.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

bool PixelDiffers(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t tolerance) {
    for (int channel = 0; channel < 4; ++channel) {
        // Alpha counts like colour, and one channel past the tolerance marks the whole pixel.
        if (std::abs(int(a[channel]) - int(b[channel])) > tolerance) {
            return true;
        }
    }
    return false;
}

void WriteFailureImages(const RgbaImage& actual, const RgbaImage* golden, const std::string& outputDirectory,
                        std::uint8_t tolerance) {
    std::error_code ignored;
    std::filesystem::create_directories(outputDirectory, ignored);
    WritePng(outputDirectory + "/actual.png", actual);
    RgbaImage diff = actual;
    for (std::size_t i = 0; i + 3 < diff.pixels.size(); i += 4) {
        // Without a golden, or with a different pixel count, every pixel is marked red.
        const bool differs = golden == nullptr || golden->pixels.size() != actual.pixels.size() ||
                             PixelDiffers(&actual.pixels[i], &golden->pixels[i], tolerance);
        // Unmarked pixels become a dim grey at a quarter of their average brightness: white gives
        // 765 / 12 = 63.
        const auto grey =
            static_cast<std::uint8_t>((actual.pixels[i] + actual.pixels[i + 1] + actual.pixels[i + 2]) / 12);
        diff.pixels[i] = differs ? 255 : grey;
        diff.pixels[i + 1] = differs ? 0 : grey;
        diff.pixels[i + 2] = differs ? 0 : grey;
        diff.pixels[i + 3] = 255;
    }
    WritePng(outputDirectory + "/diff.png", diff);
}

} // namespace

bool ReadPng(const std::string& path, RgbaImage& image) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument forces four channels, so grey or RGB files also come back as RGBA.
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (data == nullptr) {
        return false;
    }
    image.width = width;
    image.height = height;
    image.pixels.assign(data, data + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(data);
    return true;
}

bool WritePng(const std::string& path, const RgbaImage& image) {
    // The row stride is width * 4, which holds only for tightly packed pixels.
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) !=
           0;
}

RgbaImage ReadFramebuffer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * height);
    // Alignment 1 matches the tightly packed rowBytes layout of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    image.pixels.resize(bottomUp.size());
    for (std::int32_t row = 0; row < height; ++row) {
        // GL returns the bottom row first, so image row 0 copies buffer row height - 1.
        std::memcpy(&image.pixels[row * rowBytes], &bottomUp[(height - 1 - row) * rowBytes], rowBytes);
    }
    return image;
}

ImageComparison CompareWithGolden(const RgbaImage& actual, const std::string& goldenPath,
                                  const std::string& outputDirectory, ImageTolerance tolerance) {
    ImageComparison comparison;
    if (UpdateRequested()) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(goldenPath).parent_path(), ignored);
        // In update mode the old golden is never read; the comparison succeeds whenever the write
        // does.
        comparison.matches = WritePng(goldenPath, actual);
        comparison.message =
            comparison.matches ? "golden written: " + goldenPath : "cannot write " + goldenPath;
        return comparison;
    }
    RgbaImage golden;
    if (!ReadPng(goldenPath, golden)) {
        // An unreadable golden yields an all-red diff.
        WriteFailureImages(actual, nullptr, outputDirectory, tolerance.channelTolerance);
        comparison.message = "cannot read golden " + goldenPath + " (DWEN_UPDATE_GOLDENS=1 writes it)";
        return comparison;
    }
    if (golden.width != actual.width || golden.height != actual.height) {
        WriteFailureImages(actual, nullptr, outputDirectory, tolerance.channelTolerance);
        comparison.message = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                             ", golden " + std::to_string(golden.width) + "x" + std::to_string(golden.height);
        return comparison;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 3 < actual.pixels.size(); i += 4) {
        differing += PixelDiffers(&actual.pixels[i], &golden.pixels[i], tolerance.channelTolerance) ? 1 : 0;
    }
    const std::size_t total = static_cast<std::size_t>(actual.width) * actual.height;
    // The share is differing pixels over all pixels, e.g. 30 of 10000 gives 0.003; an empty image
    // counts as 0.
    const double share = total == 0 ? 0.0 : static_cast<double>(differing) / static_cast<double>(total);
    // A share equal to the limit still passes.
    comparison.matches = share <= tolerance.differingShare;
    if (!comparison.matches) {
        WriteFailureImages(actual, &golden, outputDirectory, tolerance.channelTolerance);
        comparison.message = std::to_string(differing) + " of " + std::to_string(total) +
                             " pixels differ beyond " + std::to_string(tolerance.channelTolerance) +
                             "; actual.png and diff.png in " + outputDirectory;
    }
    return comparison;
}

} // namespace dwen::testing
