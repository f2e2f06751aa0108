/*
 * Turns the working picture into the output picture according to state().effectType. Each effect
 * maps the red, green and blue bytes of a word through a 256-entry table and forces the low byte
 * to 255. Most effects read one sample at every even row and column and write it to a 2 x 2 block,
 * over at most 240 sample lines; the column variant maps every column of the even rows. Effects 2,
 * 13 and 14 read or rewrite state().sampleHistory, and effect 11 rotates three blend buffers, so a
 * frame's result depends on earlier calls. Effects 2 and 3 advance the flash detector and ramp
 * before building their table.
 */
#include "emulator/video/flash/lqphoto/LqPhotoEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "emulator/video/flash/lqphoto/LqPhotoState.h"

namespace lqphoto {

namespace {

// Shifts 24, 16 and 8 give red, green and blue in this word layout.
inline uint32_t channel(uint32_t word, int shift) {
    return (word >> shift) & 0xFFu;
}

// Only the three colour bytes pass through the table; the low byte is always set to 0xFF.
inline uint32_t mapWord(uint32_t word, const uint8_t table[256]) {
    return uint32_t(table[channel(word, 24)]) << 24 | uint32_t(table[channel(word, 16)]) << 16 |
           uint32_t(table[channel(word, 8)]) << 8 | 0xFFu;
}

// Sample (y, x) covers output rows 2y and 2y+1 and columns 2x and 2x+1; e.g. y=1, x=3 fills
// indexes 1030, 1031, 1542 and 1543.
inline void writeBlock(uint32_t* out, uint32_t y, uint32_t x, uint32_t word) {
    uint32_t* top = out + size_t(2 * y) * kWorkWidth + 2 * x;
    top[0] = top[1] = word;
    top[kWorkWidth] = top[kWorkWidth + 1] = word;
}

// Reads the top-left word of the matching input block, so odd input rows and columns are never
// seen.
inline uint32_t sample(const uint32_t* in, uint32_t y, uint32_t x) {
    return in[size_t(2 * y) * kWorkWidth + 2 * x];
}

// Half the region height, capped at 240; e.g. height 448 gives 224 and height 600 gives 240, while
// height 0 or 1 gives 0 and the effects write nothing.
uint32_t sampleLines() {
    return std::min<uint32_t>(state().height / 2, kSampleLines);
}

void mapSamples(const uint32_t* in, uint32_t* out, const uint8_t table[256]) {
    const uint32_t lines = sampleLines();
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < kSamplesAcross; ++x) writeBlock(out, y, x, mapWord(sample(in, y, x), table));
}

// Every column of every other row, each result written to two rows.
void mapEveryColumn(const uint32_t* in, uint32_t* out, const uint8_t table[256]) {
    const uint32_t lines = sampleLines();
    for (uint32_t y = 0; y < lines; ++y) {
        const uint32_t* source = in + size_t(2 * y) * kWorkWidth;
        uint32_t* top = out + size_t(2 * y) * kWorkWidth;
        // The odd output row gets a copy of the even one; odd input rows are never read.
        for (int32_t x = 0; x < kWorkWidth; ++x) top[x] = top[x + kWorkWidth] = mapWord(source[x], table);
    }
}

// Effects 2 and 14: each channel moves from its last output towards the dimmed input by a limited step.
template <class Step> void limitedChange(const uint32_t* in, uint32_t* out, const uint8_t table[256], Step step) {
    LqPhotoState& s = state();
    const uint32_t lines = sampleLines();
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < kSamplesAcross; ++x) {
            // Holds this sample's output from the previous call of effect 2, 13 or 14, so the
            // change limit works across frames.
            uint32_t& history = s.sampleHistory[size_t(y) * kSamplesAcross + x];
            const uint32_t current = sample(in, y, x);
            uint32_t word = 0xFFu;
            // Only shifts 8, 16 and 24 are visited, so the 0xFF low byte set above survives.
            for (int shift = 8; shift <= 24; shift += 8) {
                const int32_t p = int32_t(channel(history, shift));
                const int32_t t = table[channel(current, shift)];
                // The channel moves by step(p - t); e.g. with a limit of 5, p=200 and t=100 give
                // 195, while the unlimited step gives t exactly.
                word |= uint32_t(std::clamp(p - step(p - t), 0, 255)) << shift;
            }
            history = word;
            writeBlock(out, y, x, word);
        }
}

void dimWithChangeLimit(const uint32_t* in, uint32_t* out) {
    LqPhotoState& s = state();
    // The detector and ramp run first so that s.strength reflects this frame when the branch below
    // is chosen.
    updateFlashRamp(detectFlash(in));
    uint8_t table[256];
    buildDimTable(s.factor, table);
    if (s.strength > 0.0f) {
        // While the ramp is active each channel may change by at most rateLimit x 255 per frame,
        // never less than 1; e.g. rateLimit 0.026 gives 6. With strength 0 the output is simply
        // the dimmed input.
        const int32_t c = std::max(int32_t(s.rateLimit * 255.0f), 1);
        limitedChange(in, out, table, [c](int32_t d) { return std::clamp(d, -c, c); });
    } else {
        limitedChange(in, out, table, [](int32_t d) { return d; });
    }
}

void dimWithSpeed(const uint32_t* in, uint32_t* out) {
    LqPhotoState& s = state();
    // A negative speed is stored back as 0, so the table below uses whole differences.
    if (s.speed < 0.0f) s.speed = 0.0f;
    int32_t steps[256];
    steps[0] = 0;
    const int32_t divisor = int32_t(s.speed);
    for (int32_t d = 1; d < 256; ++d)
        steps[d] = s.speed <= 1.0f ? d : std::max(((d >> 3) / divisor) << 3, 1);
    uint8_t table[256];
    buildDimTable(s.factor, table);
    // Negative differences use the mirrored entry, so a channel falls as slowly as it rises.
    limitedChange(in, out, table, [&steps](int32_t d) { return d >= 0 ? steps[d] : -steps[-d]; });
}

void dimThroughHistory(const uint32_t* in, uint32_t* out) {
    LqPhotoState& s = state();
    uint8_t table[256];
    buildDimTable(s.factor, table);
    const uint32_t lines = sampleLines();
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < kSamplesAcross; ++x) {
            uint32_t& history = s.sampleHistory[size_t(y) * kSamplesAcross + x];
            // The history is overwritten with this frame's dimmed sample, so a later effect 2 or
            // 14 starts from it.
            history = sample(in, y, x);
            history = mapWord(history, table);
            writeBlock(out, y, x, history);
        }
}

void temporalBlend(const uint32_t* in, uint32_t* out) {
    LqPhotoState& s = state();
    // First call: newest 0, previous 2, oldest 1; buffer 2 still holds zeros after a reset, so the
    // first frame blends against black.
    if (s.newestBlend < 0) {
        s.newestBlend = 0;
        s.previousBlend = 2;
        s.oldestBlend = 1;
    } else {
        // Rotation makes "previous" the buffer written on the last call; e.g. newest 0, previous 2
        // becomes newest 1, previous 0, oldest 2.
        s.oldestBlend = s.previousBlend;
        s.previousBlend = s.newestBlend;
        s.newestBlend = (s.newestBlend + 1) % 3;
        if (s.oldestBlend == s.newestBlend) s.oldestBlend = 3 - s.newestBlend - s.previousBlend;
    }
    uint8_t current[256];
    uint8_t previous[256];
    buildDimTable(s.blendCurrent, current);
    buildDimTable(s.blendPrevious, previous);
    // Each of the three buffers is 256 x 256 words indexed y x 256 + x.
    uint32_t* newest = s.blendBuffers.data() + size_t(s.newestBlend) * 256 * 256;
    const uint32_t* before = s.blendBuffers.data() + size_t(s.previousBlend) * 256 * 256;
    const uint32_t lines = sampleLines();
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < kSamplesAcross; ++x) {
            const size_t k = size_t(y) * 256 + x;
            const uint32_t raw = sample(in, y, x);
            // The raw sample is kept, not the blended word, so the next frame blends against this
            // frame's input rather than feeding its output back.
            newest[k] = raw;
            uint32_t word = 0xFFu;
            for (int shift = 8; shift <= 24; shift += 8) {
                // The weights in use sum to at most 0.8; the clamp only keeps a channel from
                // spilling into its neighbour.
                const uint32_t sum = uint32_t(current[channel(raw, shift)]) + previous[channel(before[k], shift)];
                word |= std::min(sum, 255u) << shift;
            }
            writeBlock(out, y, x, word);
        }
}

} // namespace

// T[i] is about i x f, truncated and clamped to 0..255; e.g. f=0.5 gives T[3]=1.
void buildDimTable(float f, uint8_t table[256]) {
    float accumulator = 0.0f;
    for (int i = 0; i < 256; ++i) {
        table[i] = uint8_t(std::clamp(accumulator, 0.0f, 255.0f));
        accumulator += f;
    }
}

// Maps 0..255 onto about 255 x low .. 255 x high; e.g. low 0.022 gives T[0]=5.
void buildRangeTable(float low, float high, uint8_t table[256]) {
    float accumulator = 255.0f * low;
    const float step = high - low;
    for (int i = 0; i < 256; ++i) {
        table[i] = uint8_t(std::clamp(accumulator, 0.0f, 255.0f));
        accumulator += step;
    }
}

void buildCapTable(uint8_t cap, float factor, uint8_t table[256]) {
    const float k = float(cap) / 255.0f * 0.9996078f * factor;
    // Rounds i x k to nearest through the +0.5; e.g. cap 255 and factor 0.8 give T[100]=80.
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(std::clamp(std::fmaf(float(i), k, 0.5f), 0.0f, 255.0f));
}

void runEffect(const uint32_t* in, uint32_t* out) {
    LqPhotoState& s = state();
    uint8_t table[256];
    switch (s.effectType) {
    case kCopy:
        // Copies 480 whole rows of 512 words, independent of the sample-line count.
        std::memcpy(out, in, size_t(480) * kWorkWidth * 4);
        break;
    case kPrepared:
        // The output is left as a filter or the previous frame wrote it.
        break;
    case kDimWithChangeLimit:
        dimWithChangeLimit(in, out);
        break;
    case kRangeFollowingRamp: {
        updateFlashRamp(detectFlash(in));
        const float strength = s.strength;
        // At strength 0 the range is 0 .. factor; at strength 1 it is factor x rangeLow .. factor
        // x rangeHigh, e.g. 0.878 with 0.022 and 0.723 gives about 0.0193 .. 0.6348.
        buildRangeTable(s.factor * strength * s.rangeLow, s.factor * (1.0f - (1.0f - s.rangeHigh) * strength), table);
        mapSamples(in, out, table);
        break;
    }
    case kTemporalBlend:
        temporalBlend(in, out);
        break;
    case kDimEveryColumn:
        buildDimTable(s.factor, table);
        mapEveryColumn(in, out, table);
        break;
    case kDimThroughHistory:
        dimThroughHistory(in, out);
        break;
    case kDimWithSpeed:
        dimWithSpeed(in, out);
        break;
    case kFixedRange:
        buildRangeTable(s.factor * s.rangeLow, s.factor * s.rangeHigh, table);
        mapSamples(in, out, table);
        break;
    case kDimByCap:
        buildCapTable(s.brightnessCap, s.factor, table);
        // Layout 1 maps every column of the even rows; any other value uses 2 x 2 sampling.
        if (s.columnLayout == 1)
            mapEveryColumn(in, out, table);
        else
            mapSamples(in, out, table);
        break;
    // Unknown types leave the output untouched.
    default:
        break;
    }
}

} // namespace lqphoto
