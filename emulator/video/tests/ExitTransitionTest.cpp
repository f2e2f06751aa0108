// The exit animation on the fake framebuffer: descriptor order, 109 pans, the picture's window.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "emulator/video/tests/DisplayTestSupport.h"
#include "platform/framebuffer/FramebufferDevice.h"

using zund::platform::FakeFramebufferDevice;
using zund::platform::FramebufferAccess;

namespace {

// A zero timeout polls without blocking or consuming. An eventfd is readable only while its
// counter is nonzero.
bool readable(int descriptor) {
    pollfd p{descriptor, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// Reading resets the counter. On these non-blocking descriptors a zero counter makes the read
// fail, and the function returns 0.
uint64_t drain(int descriptor) {
    eventfd_t value = 0;
    return eventfd_read(descriptor, &value) == 0 ? value : 0;
}

// The fake, watching the descriptors and keeping the pages shown at chosen pans.
class WatchingDevice final : public zund::platform::FramebufferDevice {
public:
    FakeFramebufferDevice fake;
    // These are the fixture's eventfds, read at each pan.
    int start = -1, finish = -1;
    int pans = 0;
    // startBeforeFirstPan is sampled only at pan 1. finishBeforeLastPan latches if finish is
    // readable at any pan, including the last.
    bool startBeforeFirstPan = false, finishBeforeLastPan = false;
    // keep holds 1-based pan numbers whose shown page is copied into kept, in pan order.
    std::vector<int> keep;
    std::vector<std::vector<uint8_t>> kept;
    uint8_t* map_ = nullptr;

    int open(const std::string& path, FramebufferAccess access) override { return fake.open(path, access); }
    bool getVariableInfo(int d, fb_var_screeninfo& info) override { return fake.getVariableInfo(d, info); }
    bool putVariableInfo(int d, const fb_var_screeninfo& info) override { return fake.putVariableInfo(d, info); }
    // The page is inspected before the pan reaches the fake.
    bool panDisplay(int d, const fb_var_screeninfo& info) override {
        ++pans;
        if (pans == 1) startBeforeFirstPan = readable(start);
        if (readable(finish)) finishBeforeLastPan = true;
        for (int n : keep)
            if (n == pans) {
                // 5120 is 1280 pixels x 4 bytes per row, so yoffset selects the page, 0 or 720.
                const uint8_t* page = map_ + size_t(info.yoffset) * 5120;
                kept.emplace_back(page, page + 1280 * 720 * 4);
            }
        return fake.panDisplay(d, info);
    }
    bool waitForVsync(int d) override { return fake.waitForVsync(d); }
    bool write(int d, off_t offset, const void* data, std::size_t size) override {
        return fake.write(d, offset, data, size);
    }
    void close(int d) override { fake.close(d); }
    // The mapping is remembered so that panDisplay can address the pages; it is null until map is
    // called.
    void* map(int d, std::size_t size) override { return map_ = static_cast<uint8_t*>(fake.map(d, size)); }
    void unmap(void* address, std::size_t size) override { fake.unmap(address, size); }
};

class ExitTransition : public testing::Test {
protected:
    WatchingDevice device;
    SdlDisplay display;
    std::vector<uint32_t> picture = videotest::fixturePicture();
    std::vector<uint8_t> frame = std::vector<uint8_t>(1280 * 720 * 4);
    void SetUp() override {
        fb_var_screeninfo info{};
        // A virtual height of 1440 holds two 720-line pages to pan between.
        info.xres = 1280, info.yres = 720, info.yres_virtual = 1440, info.bits_per_pixel = 32;
        device.fake.setVariableInfo(info);
        device.start = display.startTransitionFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        device.finish = display.finishTransitionFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        CpuRenderer::setFramebufferDevice(&device);
        display.frameBuffer = picture.data();
        display.frameBufferBytes = uint32_t(picture.size() * 4);
        videotest::setGeometry(display);
        // The decorative frame is 40 in every colour byte and 64 in alpha.
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = (i % 4 == 3) ? 64 : 40;
        display.decorativeFramePixels = frame.data();
    }
    void TearDown() override {
        display.decorativeFramePixels = nullptr;   // not ours to free
        display.cpuRenderer.Shutdown();
        CpuRenderer::setFramebufferDevice(nullptr);
        ::close(display.startTransitionFd);
        ::close(display.finishTransitionFd);
    }
    uint8_t at(const std::vector<uint8_t>& page, int32_t x, int32_t y) {
        return page[(size_t(y) * 1280 + size_t(x)) * 4 + 1];
    }
};

TEST_F(ExitTransition, DescriptorsAroundTheAnimation) {
    // Both latency modes must give the same pan count, descriptor order and pictures, so the state
    // is reset each round.
    for (bool lowLatency : {false, true}) {
        device.pans = 0;
        device.startBeforeFirstPan = device.finishBeforeLastPan = false;
        // Pan n shows step n - 1: pan 30 is step 29, pan 37 is step 36, and pan 109 is the last
        // step.
        device.keep = {1, 30, 37, 109};
        device.kept.clear();
        picture = videotest::fixturePicture();
        display.frameBuffer = picture.data();
        display.lowLatency = lowLatency;
        // Initialize runs inside the loop because Shutdown at the end of each round unmaps.
        display.cpuRenderer.Initialize();
        ASSERT_TRUE(display.cpuRenderer.mapped());
        display.PlayExitTransition();
        EXPECT_EQ(device.pans, 109);
        EXPECT_TRUE(device.startBeforeFirstPan);
        EXPECT_FALSE(device.finishBeforeLastPan);
        EXPECT_EQ(drain(display.startTransitionFd), 1u);
        EXPECT_EQ(drain(display.finishTransitionFd), 1u);
        EXPECT_TRUE(display.sprites.empty());
        ASSERT_EQ(device.kept.size(), 4u);
        // Fade: step 29 darkens the frame (luminosity 1 - 29/36) and keeps the game area.
        EXPECT_EQ(at(device.kept[0], 10, 10), 160);   // 4 x 40
        EXPECT_LT(at(device.kept[1], 10, 10), 60);
        // (201, 24) is the top-left corner of the 877 x 672 game viewport, which holds the
        // fixture's white column 0.
        EXPECT_EQ(at(device.kept[1], 201, 24), 255);
        // The game area at step 29 matches pan 1, so the fade touches only the frame.
        EXPECT_EQ(at(device.kept[1], 300, 300), at(device.kept[0], 300, 300));
        // Step 36, the first shrink step: the picture is 876 x 671 at lower left (206, 25), rows 24 to 694
        // from the top; the rest is black.
        const std::vector<uint8_t>& shrink = device.kept[2];
        EXPECT_EQ(at(shrink, 206, 24), 255);
        // One column left of the window and one row above it must be black.
        EXPECT_EQ(at(shrink, 205, 24), 0);
        EXPECT_EQ(at(shrink, 206, 23), 0);
        // The bottom-right window pixel shows the fixture's last column and line.
        EXPECT_EQ(at(shrink, 1081, 694), videotest::fixtureValue(255, 223));
        EXPECT_EQ(at(shrink, 1082, 694), 0);
        EXPECT_EQ(at(shrink, 1081, 695), 0);
        EXPECT_EQ(at(shrink, 10, 10), 0);
        // The last step: a 117 x 86 window at lower left (cx - 58, cy - 43), the centre having slid to
        // (101, 90) (not (100, 89) from the time's single-precision overshoot); the six pieces of the
        // missing atlas are single white pixels around it.
        const std::vector<uint8_t>& last = device.kept[3];
        // Rows with fewer than 100 lit pixels are skipped, so the six single-pixel pieces do not
        // count toward the window's rows.
        int32_t lit = 0, rows = 0, top = 720, bottom = 0, left = 1280, right = 0;
        for (int32_t y = 0; y < 720; ++y) {
            int32_t litInRow = 0;
            for (int32_t x = 0; x < 1280; ++x) litInRow += at(last, x, y) != 0;
            lit += litInRow;
            if (litInRow < 100) continue;
            ++rows;
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
        for (int32_t x = 0; x < 1280; ++x)   // the window's top row holds none of the pieces
            if (at(last, x, top) != 0) left = std::min(left, x), right = std::max(right, x);
        EXPECT_EQ(rows, 86);
        EXPECT_EQ(bottom - top + 1, 86);
        EXPECT_EQ(right - left + 1, 117);
        EXPECT_EQ(left, 101 - 58);
        // Converted to top-down rows: 720 - 47 - 86 = 587.
        EXPECT_EQ(top, 720 - (90 - 43) - 86);
        // 117 x 86 + 6 = 10068: the window plus exactly the six pieces, and nothing else lit.
        EXPECT_EQ(lit, 117 * 86 + 6);
        display.cpuRenderer.Shutdown();
    }
}

TEST_F(ExitTransition, WithoutMappingBothDescriptorsStillWritten) {
    // A mapping failure leaves the renderer unmapped, so it has no page to pan.
    device.fake.setMapFails(true);
    display.cpuRenderer.Initialize();
    ASSERT_FALSE(display.cpuRenderer.mapped());
    display.PlayExitTransition();
    EXPECT_EQ(device.pans, 0);
    // Both descriptors are still written once, so a waiting process is not left hanging.
    EXPECT_EQ(drain(display.startTransitionFd), 1u);
    EXPECT_EQ(drain(display.finishTransitionFd), 1u);
}

} // namespace
