#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/FrameExport.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

struct Run {
    int first, width, brightness;
};

// Makes buffer `index` the current, complete frame with the given runs over `lines` lines; the
// 256-pixel lines hold `colour256`, the 512-pixel lines the pair {colour512, 0}.
KPPU::FrameBuffer& craft(KPPU& k, int index, const std::vector<Run>& runs, int lines, uint16_t colour256,
                         uint16_t colour512) {
    KPPU::FrameBuffer& f = k.aFrames[index];
    k.pCurFrame = &f;
    f.bComplete = 1;
    f.nRunCount = static_cast<uint8_t>(runs.size());
    int count256 = 0, count512 = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        f.aRuns[i] = {uint8_t(runs[i].first), uint8_t(runs[i].width), uint8_t(runs[i].brightness)};
        const int end = i + 1 < runs.size() ? runs[i + 1].first : lines;
        (runs[i].width ? count512 : count256) += end - runs[i].first;
    }
    f.aRuns[runs.size()].nFirstLine = static_cast<uint8_t>(lines);
    f.nLines256 = static_cast<uint8_t>(count256);
    f.nLines512 = static_cast<uint8_t>(count512);
    for (int n = 0; n < count256; ++n) std::fill_n(f.pPixels + n * 256, 256, colour256);
    for (int n = 0; n < count512; ++n)
        for (int x = 0; x < 512; x += 2) {
            f.pPixels[(239 - n) * 512 + x] = colour512;
            f.pPixels[(239 - n) * 512 + x + 1] = 0;
        }
    return f;
}

uint8_t red(uint32_t pixel) { return static_cast<uint8_t>(pixel); }

struct ExportCase {
    std::string what;
    std::function<void(KPPU&, std::vector<uint32_t>&)> run;
};

TEST(FrameExport, Cases) {
    const std::vector<ExportCase> cases = {
        {"brightness 0 gives opaque black; 15 maps channel 16 to 132",
         [](KPPU& k, std::vector<uint32_t>& out) {
             craft(k, 1, {{0, 0, 0}, {100, 0, 15}}, 224, 0x7C10, 0);
             exportFrame(k, out.data(), 1);
             EXPECT_EQ(out[0], 0xFF000000u);
             EXPECT_EQ(out[99 * 256 + 255], 0xFF000000u);
             EXPECT_EQ(out[100 * 256], 0xFFFF0084u); // red 16 -> 132, blue 31 -> 255
         }},
        {"512-pixel lines at S = 1 average each pair: 0x001F next to 0 gives 123",
         [](KPPU& k, std::vector<uint32_t>& out) {
             craft(k, 2, {{0, 1, 15}}, 224, 0, 0x001F);
             exportFrame(k, out.data(), 1);
             EXPECT_EQ(out[0], 0xFF00007Bu);
             EXPECT_EQ(out[223 * 256 + 255], 0xFF00007Bu);
         }},
        {"mixed runs at S = 2: 256-pixel lines doubled, 512-pixel lines one to one, each at its own line",
         [](KPPU& k, std::vector<uint32_t>& out) {
             craft(k, 0, {{0, 0, 15}, {10, 1, 15}, {20, 0, 15}}, 224, 0x03E0, 0x001F);
             exportFrame(k, out.data(), 2);
             EXPECT_EQ(out[9 * 512 + 511], 0xFF00FF00u);  // green, doubled to 512
             EXPECT_EQ(out[10 * 512 + 0], 0xFF0000FFu);   // red pixel of the pair
             EXPECT_EQ(out[10 * 512 + 1], 0xFF000000u);   // its black partner
             EXPECT_EQ(out[19 * 512 + 510], 0xFF0000FFu);
             EXPECT_EQ(out[20 * 512 + 0], 0xFF00FF00u);   // the 256-pixel lines continue where they stopped
             EXPECT_EQ(out[223 * 512 + 511], 0xFF00FF00u);
         }},
        {"an incomplete current buffer exports the previous one",
         [](KPPU& k, std::vector<uint32_t>& out) {
             craft(k, 1, {{0, 0, 15}}, 224, 0x001F, 0);
             KPPU::FrameBuffer& current = craft(k, 2, {{0, 0, 15}}, 224, 0x7C00, 0);
             current.bComplete = 0;
             exportFrame(k, out.data(), 1);
             EXPECT_EQ(red(out[5]), 255);
         }},
        {"an interlaced frame writes nothing",
         [](KPPU& k, std::vector<uint32_t>& out) {
             craft(k, 1, {{0, 0, 15}}, 224, 0x001F, 0);
             k.bInterlace = 1;
             std::fill(out.begin(), out.end(), 0x12345678u);
             exportFrame(k, out.data(), 2);
             EXPECT_EQ(out[0], 0x12345678u);
             EXPECT_EQ(out.back(), 0x12345678u);
         }},
        {"a pointer that names no ring buffer exports buffer 0",
         [](KPPU& k, std::vector<uint32_t>& out) {
             craft(k, 0, {{0, 0, 15}}, 224, 0x03E0, 0);
             k.pCurFrame = reinterpret_cast<KPPU::FrameBuffer*>(uintptr_t(0x1000));
             exportFrame(k, out.data(), 1);
             EXPECT_EQ(out[0], 0xFF00FF00u);
         }},
        {"title 4264: the seven top lines are opaque black",
         [](KPPU& k, std::vector<uint32_t>& out) {
             const int32_t saved = nTitleNumber;
             nTitleNumber = 4264;
             craft(k, 1, {{0, 0, 15}}, 224, 0x7FFF, 0);
             exportFrame(k, out.data(), 2);
             nTitleNumber = saved;
             EXPECT_EQ(out[7 * 512 - 1], 0xFF000000u);
             EXPECT_EQ(out[7 * 512], 0xFFFFFFFFu);
         }},
    };
    for (const ExportCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto owner = makePoweredOn();
        std::vector<uint32_t> out(224 * 512);
        c.run(owner->ppu, out);
    }
}

// The picture's size and rows follow the frame being exported: a frame that switched overscan on inside
// its lines (it latched 224, the register says 239) gives 224 rows, every one written, at both scales;
// a buffer whose runs stored fewer lines than its frame latched shows the frame's backdrop colour at
// its last run's brightness on the others. Rows past the size stay as the caller left them.
TEST(FrameExport, EveryRowTheSizeNamesIsWritten) {
    constexpr uint32_t kUntouched = 0x12345678u;
    struct Row {
        const char* what;
        int scale;
        bool shortRuns;  // a 239-line frame whose runs end at line 224
        int lines;
    };
    const Row rows[] = {{"overscan on inside the lines", 1, false, 224},
                        {"overscan on inside the lines", 2, false, 224},
                        {"runs short of the frame's lines", 1, true, 239},
                        {"runs short of the frame's lines", 2, true, 239}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.what << ", S = " << row.scale);
        FrameRingOwner o(224);
        KPPU& k = o.ppu;
        k.nTargetLine = 1;
        KPPU::beginFrame(k);
        k.nTargetLine = 100;
        k.nVisibleLines = 239;
        for (int line = 101; line <= 224; ++line) k.nTargetLine = static_cast<int16_t>(line);
        KPPU::flushLines(k);
        KPPU::FrameBuffer& frame = *k.pCurFrame;
        ASSERT_EQ(frame.bComplete, 1);
        if (row.shortRuns) {
            frame.nVisibleLines = 239;
            frame.nBackdrop = 0x801F;  // red 31; bit 15 is not a colour bit
        }
        ASSERT_EQ(exportedLines(k), row.lines);
        const int width = 256 * row.scale;
        std::vector<uint32_t> out(size_t(256) * width, kUntouched);
        exportFrame(k, out.data(), row.scale);
        for (int line = 0; line < 256; ++line) {
            const uint32_t* first = out.data() + line * width;
            const auto untouched = std::count(first, first + width, kUntouched);
            if (line >= row.lines) {
                ASSERT_EQ(untouched, width) << "row " << line << " past the size";
            } else if (line >= 224) {
                ASSERT_EQ(std::count(first, first + width, 0xFF0000FFu), width) << "row " << line << " in the backdrop colour";
            } else {
                ASSERT_EQ(untouched, 0) << "row " << line;
                ASSERT_EQ(first[0] >> 24, 0xFFu) << "row " << line;
            }
        }
    }
}

// The picture after a reset: V - N lines of opaque black, the rest of the caller's buffer untouched.
TEST(FrameExport, BlankPictureCoversTheVisibleLinesLessTheHiddenOnes) {
    struct Row {
        uint16_t visible;
        uint32_t hidden;
        int scale;
        int blackLines; // worked out: 224 or 239, less the hidden lines
    };
    const Row rows[] = {{224, 0, 1, 224}, {224, 4, 2, 220}, {239, 0, 2, 239}, {239, 4, 1, 235}};
    const uint32_t savedHidden = nHiddenTopLines;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.visible << " lines, " << row.hidden << " hidden, S = " << row.scale);
        auto owner = makePoweredOn(row.visible);
        nHiddenTopLines = row.hidden;
        std::vector<uint32_t> out(240 * 512, 0x12345678u);
        fillBlankPicture(owner->ppu, out.data(), row.scale);
        const size_t end = size_t(row.blackLines) * 256 * row.scale;
        EXPECT_EQ(out[0], 0xFF000000u);
        EXPECT_EQ(out[end - 1], 0xFF000000u);
        EXPECT_EQ(out[end], 0x12345678u);
    }
    nHiddenTopLines = savedHidden;
}

// Damaged run tables and line counts: the exporter stays inside the caller's buffer (exactly the
// lines exportedLines names) and the frame buffer; ASan reports any stray access.
TEST(FrameExport, DamagedRunTablesStayInBounds) {
    auto owner = makePoweredOn(239);
    KPPU& k = owner->ppu;
    std::mt19937 random(9);
    for (int round = 0; round < 300; ++round) {
        KPPU::FrameBuffer& f = k.aFrames[round & 3];
        k.pCurFrame = &f;
        f.bComplete = 1;
        f.nRunCount = static_cast<uint8_t>(random());
        for (auto& run : f.aRuns) run = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
        f.nLines256 = static_cast<uint8_t>(random());
        f.nLines512 = static_cast<uint8_t>(random());
        f.nVisibleLines = static_cast<uint8_t>(random() % 3 == 0 ? random() : random() % 2 ? 224 : 239);
        for (int scale : {1, 2}) {
            std::vector<uint32_t> out(size_t(exportedLines(k)) * 256 * scale);
            exportFrame(k, out.data(), scale);
        }
    }
}

} // namespace
} // namespace KMRD::test
