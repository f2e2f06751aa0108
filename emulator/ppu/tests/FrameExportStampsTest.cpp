// The publication rule between the emulation thread and the presenting thread: frames rendered
// line by line, each stamped with its number in every pixel, are exported concurrently; every
// exported picture carries exactly one stamp. Run under ThreadSanitizer (label tsan).
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/ppu/FrameExport.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

constexpr int kFrames = 120;

// Frame n is the backdrop colour n (forced blank off, brightness 15), drawn a line at a time.
void renderStampedFrame(KPPU& k, int n) {
    k.nBackdrop = static_cast<uint16_t>(n);
    k.nTargetLine = 1;
    KPPU::beginFrame(k);
    for (int line = 1; line <= k.nVisibleLines; ++line) {
        k.nTargetLine = static_cast<int16_t>(line);
        KPPU::renderPending(k);
    }
    KPPU::flushLines(k);
}

TEST(FrameExportStamps, EveryPictureCarriesOneStamp) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    k.bForcedBlank = 0;
    k.nBrightness = 15;
    renderStampedFrame(k, 1);

    // Stands in for the frame pacing (a frame takes far longer than an export): the emulation
    // thread starts a frame only after two exports ended since it published the last one, so the
    // ring never wraps onto a buffer being read.
    std::atomic<int> exports{0};
    std::atomic<bool> done{false};
    std::set<uint32_t> seen;
    int torn = 0;
    std::thread presenter([&] {
        std::vector<uint32_t> out(224 * 256);
        while (!done.load(std::memory_order_acquire)) {
            exportFrame(k, out.data(), 1);
            for (uint32_t pixel : out)
                if (pixel != out[0]) {
                    ++torn;
                    break;
                }
            seen.insert(out[0]);
            exports.fetch_add(1, std::memory_order_release);
        }
    });
    for (int n = 2; n <= kFrames; ++n) {
        const int before = exports.load(std::memory_order_acquire);
        while (exports.load(std::memory_order_acquire) < before + 2) std::this_thread::yield();
        renderStampedFrame(k, n);
    }
    done.store(true, std::memory_order_release);
    presenter.join();

    EXPECT_EQ(torn, 0);
    // Pictures of many different frames were seen, each one a stamp that was rendered.
    EXPECT_GT(seen.size(), size_t(kFrames / 4));
    for (uint32_t pixel : seen) {
        const int red = pixel & 0xFF, green = (pixel >> 8) & 0xFF;
        EXPECT_EQ(pixel >> 24, 0xFFu);
        EXPECT_TRUE(red != 0 || green != 0) << std::hex << pixel;
    }
}

} // namespace
} // namespace KMRD::test
