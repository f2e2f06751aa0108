/*
 * Limits how fast each sample may change from frame to frame, for the effects some titles choose.
 * Each filter reads the top-left word of every 2 x 2 block of the working picture as RGB565 and
 * compares it with the same sample of the previous frame's RGB565 picture. It stores the result in
 * the current picture for the next frame and writes it as a 2 x 2 output block through a table
 * built from cap and factor. The rise filters cap each colour field's step; the motion blur filter
 * moves all fields by a weight taken from the luminance difference.
 */
#include "emulator/video/flash/lqphoto/FlashingFilter.h"

#include <algorithm>
#include <cmath>

#include "emulator/video/flash/lqphoto/LqPhotoEffects.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"
#include "emulator/video/flash/lqphoto/Rgb565Frames.h"

namespace lqphoto {

namespace {

constexpr int32_t kLines = 240;

// Each field is widened to 8 bits and mapped through the table; red lands in the top byte and the
// alpha byte is 0xFF.
struct OutputTable {
    uint8_t o[256];
    OutputTable(uint8_t cap, float factor) { buildCapTable(cap, factor, o); }
    uint32_t word(uint16_t v) const {
        return uint32_t(o[expand5(v >> 11)]) << 24 | uint32_t(o[expand6((v >> 5) & 63u)]) << 16 |
               uint32_t(o[expand5(v & 31u)]) << 8 | 0xFFu;
    }
};

inline uint16_t sampleAt(const uint32_t* working, int32_t y, int32_t x) {
    return toRgb565(working[size_t(2 * y) * kWorkWidth + 2 * x]);
}

inline void block(uint32_t* out, int32_t y, int32_t x, uint32_t word) {
    uint32_t* top = out + size_t(2 * y) * kWorkWidth + 2 * x;
    top[0] = top[1] = top[kWorkWidth] = top[kWorkWidth + 1] = word;
}

// Step tables by the signed difference of a field; index = difference + 63.
struct RiseSteps {
    int32_t five[127];
    int32_t six[127];
    RiseSteps(int32_t e, int32_t f) {
        for (int32_t d = -63; d <= 63; ++d) {
            const int32_t a = std::abs(d);
            const int32_t sign = d < 0 ? -1 : 1;
            // Each nonzero step is at least 1 and at most f, and never larger than the difference,
            // so a field moves towards the new value without passing it. Example with e = 4, f =
            // 3: a difference of 2 steps 1, 10 steps 2, 20 steps 3.
            five[d + 63] = a == 0 ? 0 : sign * std::min(std::max(a / e, 1), f);
            // Green's 6-bit field steps by at least 2, up to 2f, except for a difference of 1,
            // which a step of 2 would overshoot.
            six[d + 63] = a == 0 ? 0 : (a == 1 ? sign : sign * std::min(std::max(a / e, 2), 2 * f));
        }
    }
    uint16_t step(uint16_t previous, uint16_t current) const {
        // The indices stay in range: red and blue differences lie in -31..31 and green's in
        // -63..63.
        const int32_t r = int32_t(previous >> 11) + five[int32_t(current >> 11) - int32_t(previous >> 11) + 63];
        const int32_t g = int32_t((previous >> 5) & 63u) +
                          six[int32_t((current >> 5) & 63u) - int32_t((previous >> 5) & 63u) + 63];
        const int32_t b = int32_t(previous & 31u) + five[int32_t(current & 31u) - int32_t(previous & 31u) + 63];
        return uint16_t(r << 11 | g << 5 | b);
    }
};

void passThrough(const uint32_t* working, uint32_t* output, const OutputTable& table, uint16_t* current) {
    for (int32_t y = 0; y < kLines; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            const uint16_t v = sampleAt(working, y, x);
            current[y * 256 + x] = v;
            block(output, y, x, table.word(v));
        }
}

} // namespace

void FlashingFilter::IntegrateMotionBlurRiseFilter(const uint32_t* working, uint32_t* output, int32_t divisor,
                                                   int32_t maxStep, uint8_t cap, float factor) {
    const int32_t e = std::clamp(divisor, 1, 32);
    const int32_t f = std::clamp(maxStep, 1, 32);
    const OutputTable table(cap, factor);
    uint16_t* current = rgb565Frames().current();
    const uint16_t* previous = rgb565Frames().previous();
    // With e = 1 and f = 32 every step equals the whole difference, so the result is the new
    // sample and the plain copy gives the same picture.
    if (e == 1 && f == 32) {
        passThrough(working, output, table, current);
        return;
    }
    const RiseSteps steps(e, f);
    for (int32_t y = 0; y < kLines; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            const uint16_t v = steps.step(previous[y * 256 + x], sampleAt(working, y, x));
            current[y * 256 + x] = v;
            block(output, y, x, table.word(v));
        }
}

void FlashingFilter::IntegrateMotionBlurRiseLineFilter(const uint32_t* working, uint32_t* output, int32_t lines,
                                                       int32_t divisor) {
    const int32_t e = std::clamp(divisor, 1, 32);
    lines = std::clamp(lines, 0, kLines);
    const OutputTable table(255, 1.0f);
    uint16_t* current = rgb565Frames().current();
    const uint16_t* previous = rgb565Frames().previous();
    const RiseSteps steps(e, 32);
    for (int32_t y = 0; y < kLines; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            const uint16_t v = sampleAt(working, y, x);
            const uint16_t before = previous[y * 256 + x];
            current[y * 256 + x] = v;
            // Rows from lines down store the raw sample, so the next frame's limit there starts
            // from the unlimited picture.
            if (y >= lines) continue;
            // With e = 1 and f = 32 a step is the whole difference, so the sample is used as it
            // is.
            const uint16_t shown = e == 1 ? v : steps.step(before, v);
            current[y * 256 + x] = shown;
            block(output, y, x, table.word(shown));
        }
    // These rows keep every word of the even working row rather than one per block, and both
    // output rows get the even row's values.
    for (int32_t y = lines; y < kLines; ++y) {
        const uint32_t* row = working + size_t(2 * y) * kWorkWidth;
        uint32_t* top = output + size_t(2 * y) * kWorkWidth;
        for (int32_t x = 0; x < kWorkWidth; ++x) top[x] = top[x + kWorkWidth] = table.word(toRgb565(row[x]));
    }
}

void FlashingFilter::IntegrateMotionBlurFilter(const uint32_t* working, uint32_t* output, float speed, uint8_t cap,
                                               float factor, uint8_t fixedWeight) {
    const OutputTable table(cap, factor);
    uint16_t* current = rgb565Frames().current();
    const uint16_t* previous = rgb565Frames().previous();
    // A nonzero fixed weight replaces the speed, so only a speed of zero or below, with no fixed
    // weight, reaches the plain copy.
    const float s = fixedWeight != 0 ? 1.0f : speed;
    if (s <= 0.0f) {
        passThrough(working, output, table, current);
        return;
    }
    // Weights by luminance difference, index = difference + 255.
    int32_t weights[511];
    // Luminance changes up to n pass unchanged (weight 0 keeps the new sample); a larger change i
    // gets about 256 n / i, so the luminance moves by about n. Example at speed 1: n = 90; i = 180
    // gives 127, about half the change, and i = 255 gives 90. At n = 0 every weight is 0.
    const int32_t n = int32_t(180.0f / (s + 1.0f));
    for (int32_t i = 0; i <= 255; ++i) {
        int32_t w = 0;
        if (fixedWeight != 0)
            w = fixedWeight;
        else if (i > n)
            w = int32_t((int64_t(n) * int64_t((1 << 24) / i)) >> 16) & 255;
        // The table is symmetric, so a rise and a fall of the same size get the same weight.
        weights[255 + i] = weights[255 - i] = w;
    }
    // Luminance values are bytes, so the difference plus 255 lies in 0..510.
    const uint8_t* luma = rgb565LumaTable();
    for (int32_t y = 0; y < kLines; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            const int32_t cur = sampleAt(working, y, x);
            const int32_t prev = previous[y * 256 + x];
            int32_t stored = cur;
            const int32_t m = weights[int32_t(luma[cur]) - int32_t(luma[prev]) + 255];
            if (m != 0) {
                // Each field moves by m / 256 of its difference; arithmetic shifts keep the signs.
                const int32_t red = ((cur - (prev & 0xF800)) * m >> 8) & ~0x7FF;
                const int32_t green = (((cur & 0x7E0) - (prev & 0x7E0)) * m >> 8) & ~0x1F;
                const int32_t blue = ((cur & 0x1F) - (prev & 0x1F)) * m >> 8;
                // Adding the three signed field deltas to the previous word and truncating to 16
                // bits gives the stored RGB565 value.
                stored = int32_t(uint16_t(prev + red + green + blue));
            }
            current[y * 256 + x] = uint16_t(stored);
            block(output, y, x, table.word(uint16_t(stored)));
        }
}

} // namespace lqphoto
