/*
 * Builds the decorative frame around the game picture and the tint that follows the game's
 * colours. measureFrameTint samples the picture into hue and saturation histograms and a mean
 * value. updateFrameTint then eases the display's frameHue, frameSaturation and frameLuminosity a
 * little towards those targets on each present. loadDecorativeFrame reads the frame image, plus a
 * single-channel mask when any tint option is on, and prepares it for the display's back end. When
 * filter is 0 that is an SDL texture; otherwise it builds a GL texture of YUV bytes when GL
 * presents, and keeps a masked, dithered RGBA copy in decorativeFramePixels.
 */
#include "emulator/video/DecorativeFrame.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "emulator/video/SdlDisplay.h"

namespace {

// The only frame size accepted; loadDecorativeFrame refuses any image of another size.
constexpr int32_t kFrameWidth = 1280;
constexpr int32_t kFrameHeight = 720;
constexpr int32_t kBins = 32;
constexpr double kTwoPi = 6.283185307179586;

// Index of the highest bin. Only a strictly larger count replaces the best, so ties go to the
// lowest index and an all-zero histogram gives 0.
int32_t firstLargest(const int32_t (&histogram)[kBins]) {
    int32_t best = 0;
    for (int32_t i = 1; i < kBins; ++i)
        if (histogram[i] > histogram[best]) best = i;
    return best;
}

} // namespace

// RGB to HSV with few branches and all three results in [0, 1]. The swaps leave the largest
// channel in r, and k carries the hue offset of the sector those swaps chose. Example, pure blue
// (0, 0, 1): the first swap gives g = 1, b = 0, k = -1; the second gives r = 1, g = 0, k = -1/3 +
// 1 = 2/3. Chroma is 1, so the result is hue 2/3, saturation 1, value 1.
Hsv rgbToHsv(float r, float g, float b) {
    float k = 0.0f;
    if (g < b) {
        std::swap(g, b);
        k = -1.0f;
    }
    if (r < g) {
        std::swap(r, g);
        k = -1.0f / 3.0f - k;
    }
    const float chroma = r - std::min(g, b);
    // The 1e-20 terms keep grey and black finite: with chroma 0 the hue fraction is 0 over 1e-20,
    // and black gets saturation 0 rather than 0/0.
    return Hsv{std::fabs(k + (g - b) / (6.0f * chroma + 1e-20f)), chroma / (r + 1e-20f), r};
}

// Fully saturated colour for hue (entry mod 64)/64, built from six linear sectors. Example, entry
// 16: h = 1.5, sector 1, f = 0.5, giving (0.5, 1, 0), which rgbToHsv maps back to hue 0.25.
HueWheelEntry hueWheel(int32_t entry) {
    const float h = float(entry % 64) / 64.0f * 6.0f;
    const int32_t sector = int32_t(h);
    const float f = h - float(sector);
    switch (sector) {
    case 0: return {1.0f, f, 0.0f};
    case 1: return {1.0f - f, 1.0f, 0.0f};
    case 2: return {0.0f, 1.0f, f};
    case 3: return {0.0f, 1.0f - f, 1.0f};
    case 4: return {f, 0.0f, 1.0f};
    default: return {1.0f, 0.0f, 1.0f - f};
    }
}

// Pixels hold red in the low byte, then green, then blue. The hue histogram weights each sample by
// saturation times value, so grey and dark pixels barely move the hue. Each weight is truncated to
// an integer as it is added.
FrameTintTargets measureFrameTint(const uint32_t* picture, int32_t width, int32_t lines, float saturationFloor,
                                  float luminosityFloor) {
    int32_t hueHistogram[kBins] = {}, saturationHistogram[kBins] = {};
    int32_t n = 0;
    float sumValue = 0.0f;
    for (int32_t y = 0; y < lines; y += 10)
        for (int32_t x = 0; x < width; x += 10) {
            const uint32_t pixel = picture[size_t(y) * size_t(width) + size_t(x)];
            const Hsv hsv = rgbToHsv(float(pixel & 0xFF) / 255.0f, float(pixel >> 8 & 0xFF) / 255.0f,
                                     float(pixel >> 16 & 0xFF) / 255.0f);
            ++n;
            sumValue += hsv.value;
            int32_t& hueBin = hueHistogram[std::min(int32_t(32.0f * hsv.hue), kBins - 1)];
            hueBin = int32_t(float(hueBin) + 10000.0f * hsv.saturation * hsv.value);
            int32_t& saturationBin = saturationHistogram[std::min(int32_t(32.0f * hsv.saturation), kBins - 1)];
            saturationBin = int32_t(float(saturationBin) + 100.0f * hsv.saturation);
        }
    FrameTintTargets targets{};
    targets.hueBin = firstLargest(hueHistogram);
    targets.saturationBin = firstLargest(saturationHistogram);
    // Bin b covers hues b/32 to (b+1)/32, and wheel entry 2b lands on the bin's lower edge: bin 8
    // gives wheel entry 16, hue 0.25.
    const HueWheelEntry wheel = hueWheel(2 * targets.hueBin);
    targets.hue = rgbToHsv(wheel.red, wheel.green, wheel.blue).hue;
    // The bin index over 100 (at most 0.31 above the floor) is kept as the frame has always tinted.
    targets.saturation = saturationFloor + (1.0f - saturationFloor) * float(targets.saturationBin) / 100.0f;
    // With no samples (zero width or lines) the luminosity target is just its floor. Otherwise,
    // for example, floor 0.3 and mean value 0.5 give 0.3 + 0.7 * 0.5 = 0.65.
    const float mean = n > 0 ? sumValue / float(n) : 0.0f;
    targets.luminosity = std::min(luminosityFloor + (1.0f - luminosityFloor) * mean, 1.0f);
    return targets;
}

void updateFrameTint(SdlDisplay& display, const uint32_t* picture) {
    if (picture == nullptr) return;
    const FrameTintTargets targets = measureFrameTint(picture, display.sourceRect[2], display.sourceRect[3],
                                                      display.saturationFloor, display.luminosityFloor);
    display.frameLuminosity = 0.996f * display.frameLuminosity + 0.004f * targets.luminosity;
    display.frameSaturation = 0.996f * display.frameSaturation + 0.004f * targets.saturation;
    // The hue is kept as a negative angle in radians, -2π times the measured hue, blended in
    // double and then narrowed to float.
    display.frameHue = float(0.992f * display.frameHue + 0.008 * (-kTwoPi * double(targets.hue)));
    // With luminosity tinting off the average is still computed and then overridden, so
    // frameLuminosity stays 1.
    if (!display.tintLuminosity) display.frameLuminosity = 1.0f;
}

// Luma uses weights 0.299, 0.587 and 0.114; U and V are scaled by 0.492 and 0.877 and offset to
// 127. Truncation and the clamps keep each byte in 0..255. Example, pure red: Y 76, U 108, V 205.
void frameYuvBytes(const uint8_t* rgba, uint8_t mask, uint8_t* out) {
    const float r = float(rgba[0]) / 255.0f, g = float(rgba[1]) / 255.0f, b = float(rgba[2]) / 255.0f;
    const float y = float(double(0.299f * r) + double(0.587f * g) + double(0.114f * b));
    const float u = 0.492f * (b - y), v = 0.877f * (r - y);
    out[0] = uint8_t(std::clamp(int32_t(255.0f * y), 0, 255));
    out[1] = uint8_t(std::clamp(int32_t(128.0f * u + 127.0f), 0, 255));
    out[2] = uint8_t(std::clamp(int32_t(128.0f * v + 127.0f), 0, 255));
    out[3] = mask;
}

void ditherFramePixels(uint8_t* pixels, int32_t width, int32_t height) {
    // Each byte becomes (byte + offset) >> 2, with the offset picked by row and column parity, so
    // results lie in 0..64. For example 201 becomes 50 on an even row and column but 51 on an odd
    // row and even column.
    static constexpr uint8_t kOffsets[2][2] = {{0, 2}, {3, 1}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
            for (int32_t c = 0; c < 4; ++c) p[c] = uint8_t((p[c] + kOffsets[y & 1][x & 1]) >> 2);
        }
}

void loadDecorativeFrame(SdlDisplay& display) {
    // The previous image is freed first, so after a failed load decorativeFramePixels is null.
    if (display.decorativeFramePixels != nullptr) stbi_image_free(display.decorativeFramePixels);
    display.decorativeFramePixels = nullptr;
    const std::string path = *display.decorativeFramePath + ".png";
    int32_t width = 0, height = 0, channels = 0;
    // Asking for 4 channels makes stb_image return RGBA bytes whatever the file holds; channels
    // only reports the file's own count.
    uint8_t* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        std::fprintf(stderr, "[SdlDisplay] decorative frame '%s' could not be loaded: %s\n", path.c_str(),
                     stbi_failure_reason());
        return;
    }
    // The CPU renderer reads the frame as 1280 pixels a row for 720 rows: another size would be read past.
    if (width != kFrameWidth || height != kFrameHeight) {
        std::fprintf(stderr, "[SdlDisplay] decorative frame '%s' is %d x %d, expected %d x %d: no frame\n",
                     path.c_str(), width, height, kFrameWidth, kFrameHeight);
        stbi_image_free(pixels);
        return;
    }
    display.decorativeFramePixels = pixels;
    // SDL renderer back end. The surface wraps the loaded pixels without copying them, so
    // decorativeFramePixels must outlive the surface. This path gets no mask, no alpha rewrite and
    // no dither.
    if (display.filter == 0) {
        if (display.decorativeFrameSdlTexture != nullptr) SDL_DestroyTexture(display.decorativeFrameSdlTexture);
        if (display.decorativeFrameSurface != nullptr) SDL_FreeSurface(display.decorativeFrameSurface);
        display.decorativeFrameSdlTexture = nullptr;
        // On a little-endian machine these masks read each pixel's four bytes as red, green, blue,
        // alpha.
        display.decorativeFrameSurface = SDL_CreateRGBSurfaceFrom(pixels, width, height, 32, 4 * width, 0x000000FFu,
                                                                  0x0000FF00u, 0x00FF0000u, 0xFF000000u);
        // Without a renderer no texture is made, and only the surface is kept.
        if (display.decorativeFrameSurface != nullptr && display.sdlRenderer != nullptr)
            display.decorativeFrameSdlTexture =
                SDL_CreateTextureFromSurface(display.sdlRenderer, display.decorativeFrameSurface);
        return;
    }
    if (display.decorativeFrameTexture != 0) glDeleteTextures(1, &display.decorativeFrameTexture);
    display.decorativeFrameTexture = 0;
    uint8_t* mask = nullptr;
    // The mask is read only when a tint option is on. Without one, or when the mask file is
    // missing or the wrong size, every pixel gets mask 255.
    if (display.tintHue || display.tintSaturation || display.tintLuminosity) {
        const std::string maskPath = *display.decorativeFramePath + "_mask.png";
        int32_t maskWidth = 0, maskHeight = 0;
        mask = stbi_load(maskPath.c_str(), &maskWidth, &maskHeight, &channels, 1);
        if (mask != nullptr && (maskWidth != width || maskHeight != height)) {
            std::fprintf(stderr, "[SdlDisplay] mask '%s' is not %d x %d: the whole frame is tinted\n",
                         maskPath.c_str(), width, height);
            stbi_image_free(mask);
            mask = nullptr;
        }
    }
    const size_t count = size_t(width) * size_t(height);
    // The GL texture is built from the undithered pixels, before their alpha is replaced.
    // CreateTexture leaves the new texture bound, so glTexImage2D fills it.
    if (!display.presentsOnCpu() && display.glContext != nullptr) {
        std::vector<uint8_t> yuv(count * 4);
        for (size_t i = 0; i < count; ++i)
            frameYuvBytes(pixels + i * 4, mask != nullptr ? mask[i] : 255, &yuv[i * 4]);
        SdlDisplay::CreateTexture(&display.decorativeFrameTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, yuv.data());
    }
    // The CPU copy carries the mask in its alpha byte and is then dithered in place, so all four
    // bytes end up in 0..64.
    for (size_t i = 0; i < count; ++i) pixels[i * 4 + 3] = mask != nullptr ? mask[i] : 255;
    if (mask != nullptr) stbi_image_free(mask);
    ditherFramePixels(pixels, width, height);
}
