// The vectorised pixel loops against the scalar reference: every cell value, flag, decision and byte
// over a 300-frame clip, in every mode, for both sizes and both picture widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#include <random>
#include <tuple>

#include "emulator/video/flash/Tarzic.h"
#include "emulator/video/flash/TarzicPixels.h"
#include "emulator/video/flash/tests/Clips.h"

namespace {

template <class Filter> Filter* create() {
    if constexpr (Filter::kCells == 9)
        return zund::createTarzic33();
    else
        return zund::createTarzic55();
}

template <class Filter> bool sameState(const Filter& a, const Filter& b) {
#define SAME(field) (std::memcmp(&a.field, &b.field, sizeof a.field) == 0)
    return SAME(cellSum) && SAME(cellSumSq) && SAME(slowAverage) && SAME(snapshot) && SAME(lumExtreme) &&
           SAME(lumSign) && SAME(lumTurns) && SAME(redExtreme) && SAME(redSign) && SAME(redTurns) &&
           SAME(cellVector) && SAME(cellGain) && SAME(lumArea) && SAME(redArea) && SAME(lumFlag) &&
           SAME(redFlag) && a.decision == b.decision && a.lumActive == b.lumActive && a.redActive == b.redActive &&
           a.lumChanged == b.lumChanged && a.reddish == b.reddish && a.snapshotCountdown == b.snapshotCountdown;
#undef SAME
}

// One vector filter and one reference filter, configured alike.
template <class Filter> struct FilterPair {
    Filter* vector = create<Filter>();
    Filter* reference = create<Filter>();
    int32_t decisions = 0;
    int32_t changedFrames = 0;
    flashtest::Picture a;
    flashtest::Picture b;

    FilterPair(int32_t width, uint32_t mode, int32_t firstStage) : a(width, 224), b(width, 224) {
        for (Filter* f : {vector, reference}) {
            EXPECT_TRUE(f->Configure(width, 224, width, 0));
            f->SetMode(mode);
            if (firstStage >= 0) f->firstStage = firstStage;
        }
    }
    ~FilterPair() {
        zund::destroyTarzic(vector);
        zund::destroyTarzic(reference);
    }
    // False at the first difference.
    bool process(const flashtest::Picture& input) {
        std::copy(input.bytes.begin(), input.bytes.end(), a.bytes.begin());
        std::copy(input.bytes.begin(), input.bytes.end(), b.bytes.begin());
        vector->ProcessFrame(a.data(), zund::PixelPath::Vector);
        reference->ProcessFrame(b.data(), zund::PixelPath::Reference);
        decisions += vector->decision;
        changedFrames += a.bytes != input.bytes;
        return a.bytes == b.bytes && sameState(*vector, *reference);
    }
};

// Every pair sees the same 300 frames; the clip drives the compensation, or the comparison would
// prove little.
template <class Small, class Large>
void compareOverClip(int32_t width, const std::vector<std::pair<uint32_t, int32_t>>& settings, int32_t frames = 300) {
    std::vector<std::unique_ptr<FilterPair<Small>>> small;
    std::vector<std::unique_ptr<FilterPair<Large>>> large;
    for (const auto& [mode, stage] : settings) {
        small.push_back(std::make_unique<FilterPair<Small>>(width, mode, stage));
        large.push_back(std::make_unique<FilterPair<Large>>(width, mode, stage));
    }
    for (int32_t frame = 0; frame < frames; ++frame) {
        const flashtest::Picture input = flashtest::flashingRedPatch(width, 224, frame);
        for (size_t i = 0; i < settings.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", mode " << settings[i].first
                                            << ", first stage " << settings[i].second << ", frame " << frame);
            ASSERT_TRUE(small[i]->process(input)) << "3 x 3";
            ASSERT_TRUE(large[i]->process(input)) << "5 x 5";
        }
    }
    for (size_t i = 0; i < settings.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "width " << width << ", mode " << settings[i].first);
        EXPECT_GT(small[i]->decisions, 0);
        EXPECT_GT(large[i]->decisions, 0);
        EXPECT_GT(small[i]->changedFrames, 0);
        EXPECT_GT(large[i]->changedFrames, 0);
    }
}

// Unoptimised sanitizer builds run the clip's first 120 frames (decisions start well before), so each
// case stays within the test time limit there.
#ifdef CONSOLE_SANITIZED_BUILD
constexpr int32_t kClipFrames = 120;
#else
constexpr int32_t kClipFrames = 300;
#endif

// One width and one mode per case.
class TarzicPathClip : public testing::TestWithParam<std::tuple<int32_t, uint32_t>> {};

TEST_P(TarzicPathClip, VectorEqualsReferenceOverTheClip) {
    const auto [width, mode] = GetParam();
    compareOverClip<zund::Tarzic33, zund::Tarzic55>(width, {{mode, -1}}, kClipFrames);
}

INSTANTIATE_TEST_SUITE_P(WidthsAndModes, TarzicPathClip,
                         testing::Combine(testing::Values(256, 512), testing::Values(0u, 1u, 2u, 3u)));

// The first frame of the clip (vector path) on which each pair of first stages gave different pictures;
// -1 for a pair that never differed. Stages 1-3 are the red reductions, 4 is none.
template <class Filter> std::vector<std::vector<int32_t>> firstStageDifferences(int32_t width, int32_t frames) {
    constexpr int32_t kStages = 5;
    std::vector<Filter*> filters(kStages, nullptr);
    std::vector<flashtest::Picture> pictures;
    for (int32_t stage = 0; stage < kStages; ++stage) {
        pictures.emplace_back(width, 224);
        if (stage == 0) continue;
        filters[size_t(stage)] = create<Filter>();
        EXPECT_TRUE(filters[size_t(stage)]->Configure(width, 224, width, 0));
        filters[size_t(stage)]->SetMode(3);
        filters[size_t(stage)]->firstStage = stage;
    }
    std::vector<std::vector<int32_t>> firstDiffering(kStages, std::vector<int32_t>(kStages, -1));
    const std::pair<int32_t, int32_t> wanted[] = {{1, 4}, {3, 4}, {1, 2}, {3, 2}, {1, 3}};
    for (int32_t frame = 0; frame < frames; ++frame) {
        const flashtest::Picture input = flashtest::flashingRedPatch(width, 224, frame);
        for (int32_t stage = 1; stage < kStages; ++stage) {
            std::copy(input.bytes.begin(), input.bytes.end(), pictures[size_t(stage)].bytes.begin());
            filters[size_t(stage)]->ProcessFrame(pictures[size_t(stage)].data(), zund::PixelPath::Vector);
        }
        bool all = true;
        for (const auto& [i, j] : wanted) {
            int32_t& first = firstDiffering[size_t(i)][size_t(j)];
            if (first < 0 && pictures[size_t(i)].bytes != pictures[size_t(j)].bytes) first = frame;
            all = all && first >= 0;
        }
        if (all) break;  // the rest of the clip adds nothing
    }
    for (Filter* filter : filters) zund::destroyTarzic(filter);
    return firstDiffering;
}

TEST(TarzicPath, RedReductionsOneAndThreeOverTheClip) {
    compareOverClip<zund::Tarzic33, zund::Tarzic55>(256, {{3, 1}, {3, 3}}, 100);
    // Both paths run the same code for reductions 1 and 3, so the comparison cannot see them: each must
    // also change the clip's pictures, and otherwise than reduction 2 and than each other (their values:
    // EachRedReductionByValueOverItsRows).
    const auto small = firstStageDifferences<zund::Tarzic33>(256, 100);
    const auto large = firstStageDifferences<zund::Tarzic55>(256, 100);
    for (const auto& [name, differing] : {std::pair{"3 x 3", small}, std::pair{"5 x 5", large}}) {
        SCOPED_TRACE(name);
        EXPECT_GE(differing[1][4], 0) << "reduction 1 against none";
        EXPECT_GE(differing[3][4], 0) << "reduction 3 against none";
        EXPECT_GE(differing[1][2], 0) << "reduction 1 against reduction 2";
        EXPECT_GE(differing[3][2], 0) << "reduction 3 against reduction 2";
        EXPECT_GE(differing[1][3], 0) << "reduction 1 against reduction 3";
    }
}

// A fixed patch: columns cycle through four reddish colours and one that is not reddish.
constexpr int32_t kPatchColours = 5;
constexpr uint8_t kReddishPatch[kPatchColours][3] = {
    {250, 8, 16}, {180, 0, 0}, {230, 32, 64}, {160, 20, 32}, {40, 200, 10}};
constexpr int32_t kPatchBorderRows = 8;
constexpr int32_t kPatchFixRows = 100;

flashtest::Picture reddishPatch() {
    flashtest::Picture picture(256, 224);
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            std::copy_n(kReddishPatch[x % kPatchColours], 3, picture.at(x, y));
    return picture;
}

// The first stage of a filter with an 8-row border, reducing the first 100 active rows.
template <class Filter>
flashtest::Picture reducePatch(int32_t stage, uint8_t compensationOn, uint8_t redActive, uint8_t reddish,
                               zund::PixelPath path) {
    Filter* filter = create<Filter>();
    flashtest::Picture picture = reddishPatch();
    EXPECT_TRUE(filter->Configure(picture.width, picture.height, picture.width, kPatchBorderRows));
    filter->firstStage = stage;
    filter->fixRows = kPatchFixRows;
    filter->compensationOn = compensationOn;
    filter->redActive = redActive;
    filter->reddish = reddish;
    filter->runFirstStage(picture.data(), path);
    zund::destroyTarzic(filter);
    return picture;
}

// Each red reduction by value: the patch's colours worked out by hand from the reductions' formulas in the
// first fixRows active rows, every other row untouched, and the whole picture untouched when any of the
// three conditions is off.
template <class Filter> void checkRedReductionsByValue() {
    struct Row {
        int32_t stage;
        uint8_t reduced[kPatchColours][3];
    };
    const Row rows[] = {
        // 1: in linear light (v / 255)^2.2, red = max(B . (r, g, b), 0) with B = (0.29, -0.6767155,
        // -0.6767155); r - (0.7152 / det') red, g + (0.2126 / det') red, det' = 0.35127772; back as
        // v^0.45454544 x 255. (250, 8, 16): linear (0.95737, 0.00049, 0.00226), red 0.27577, linear
        // (0.39590, 0.16740), bytes 167.35, 113.16. (180, 0, 0): red 0.13477, 119.96, 81.62. (230, 32, 64):
        // red 0.19174, 169.38, 99.61. (160, 20, 32): red 0.09447, 112.83, 71.45. Green above red: red 0.
        {1, {{167, 113, 16}, {119, 81, 0}, {169, 99, 64}, {112, 71, 32}, {40, 200, 10}}},
        // 2: k = 137, t = max(((r x 137) >> 8) - max(g, b), 0) added to green and blue: 250 -> 133,
        // t 117; 180 -> 96, t 96; 230 -> 123, t 59; 160 -> 85, t 53; 40 -> 21, t 0.
        {2, {{250, 125, 133}, {180, 96, 96}, {230, 91, 123}, {160, 73, 85}, {40, 200, 10}}},
        // 3: l = trunc(r x 0.53252053), green and blue times max(l / max(g, b), 1): 250 -> 133, ratio
        // 133 / 16 (66.5, 133); 180 -> 95 with m = 0 (95, 95); 230 -> 122, ratio 122 / 64 (61, 122);
        // 160 -> 85, ratio 85 / 32 (53.1, 85); 40 -> 21, ratio 1.
        {3, {{250, 66, 133}, {180, 95, 95}, {230, 61, 122}, {160, 53, 85}, {40, 200, 10}}},
    };
    struct Conditions {
        uint8_t compensationOn, redActive, reddish;
    };
    flashtest::Picture input = reddishPatch();
    const int32_t firstRow = kPatchBorderRows, endRow = kPatchBorderRows + kPatchFixRows;
    for (const Row& row : rows) {
        for (zund::PixelPath path : {zund::PixelPath::Vector, zund::PixelPath::Reference}) {
            for (const Conditions& c :
                 {Conditions{1, 1, 1}, Conditions{0, 1, 1}, Conditions{1, 0, 1}, Conditions{1, 1, 0}}) {
                SCOPED_TRACE(testing::Message()
                             << "reduction " << row.stage << ", compensation " << int(c.compensationOn)
                             << ", red active " << int(c.redActive) << ", reddish " << int(c.reddish)
                             << (path == zund::PixelPath::Vector ? ", vector" : ", reference"));
                flashtest::Picture picture =
                    reducePatch<Filter>(row.stage, c.compensationOn, c.redActive, c.reddish, path);
                const bool reduces = c.compensationOn && c.redActive && c.reddish;
                for (int32_t y :
                     {0, firstRow - 1, firstRow, firstRow + 1, endRow - 1, endRow, input.height - 1}) {
                    for (int32_t x : {0, 1, 2, 3, 4, 250, 251, 252, 253, 254, 255}) {
                        const uint8_t* in = input.at(x, y);
                        const uint8_t* out = picture.at(x, y);
                        const uint8_t* want =
                            reduces && y >= firstRow && y < endRow ? row.reduced[x % kPatchColours] : in;
                        ASSERT_EQ(std::vector<int>(out, out + 4),
                                  (std::vector<int>{want[0], want[1], want[2], 255}))
                            << "pixel " << x << ", row " << y;
                    }
                }
            }
        }
    }
}

TEST(TarzicPath, EachRedReductionByValueOverItsRows) {
    {
        SCOPED_TRACE("3 x 3");
        checkRedReductionsByValue<zund::Tarzic33>();
    }
    {
        SCOPED_TRACE("5 x 5");
        checkRedReductionsByValue<zund::Tarzic55>();
    }
}

// The kernels alone, on random bytes and odd lengths (tails shorter than a vector group).
TEST(TarzicPath, KernelsOnRandomRuns) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int32_t count : {1, 3, 7, 8, 9, 15, 16, 63, 64, 65}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> pixels(static_cast<size_t>(count) * 4), previous(static_cast<size_t>(count) * 4);
        for (uint8_t& v : pixels) v = uint8_t(byte(random));
        for (uint8_t& v : previous) v = uint8_t(byte(random));
        std::vector<int32_t> blend(static_cast<size_t>(count)), offsets(static_cast<size_t>(count) * 4);
        std::vector<uint32_t> gains(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            blend[size_t(i)] = byte(random) % 129;
            gains[size_t(i)] = uint32_t(byte(random)) * 257u;
        }
        for (int32_t& o : offsets) o = byte(random) * 2 - 255;

        uint32_t sumA[3], sqA[3], sumB[3], sqB[3];
        zund::tarzic::spanSums(pixels.data(), count, sumA, sqA, zund::PixelPath::Vector);
        zund::tarzic::spanSums(pixels.data(), count, sumB, sqB, zund::PixelPath::Reference);
        EXPECT_EQ(std::memcmp(sumA, sumB, sizeof sumA), 0);
        EXPECT_EQ(std::memcmp(sqA, sqB, sizeof sqA), 0);

        auto both = [&](auto kernel) {
            std::vector<uint8_t> a = pixels, b = pixels;
            kernel(a.data(), zund::PixelPath::Vector);
            kernel(b.data(), zund::PixelPath::Reference);
            EXPECT_EQ(a, b);
        };
        both([&](uint8_t* p, zund::PixelPath path) { zund::tarzic::redReduction2(p, count, 137, path); });
        both([&](uint8_t* p, zund::PixelPath path) {
            zund::tarzic::blendWithPrevious(p, previous.data(), blend.data(), count, path);
        });
        both([&](uint8_t* p, zund::PixelPath path) { zund::tarzic::scaleByFactors(p, gains.data(), count, path); });
        both([&](uint8_t* p, zund::PixelPath path) { zund::tarzic::addOffsets(p, offsets.data(), count, path); });
    }
}

} // namespace
