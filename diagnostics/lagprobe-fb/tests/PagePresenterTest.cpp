// PagePresenter in-process on the fake framebuffer: the pages it writes and pans to, the waits, and the
// frames a broken or foreign device makes it skip.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/lagprobe-fb/PagePresenter.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::diag::testing {
namespace {

using platform::FakeFramebufferDevice;

// Builds a 32-bit mode whose virtual width equals its width. A virtualHeight of twice the height
// gives the two pages the presenter needs.
fb_var_screeninfo pageMode(uint32_t width, uint32_t height, uint32_t virtualHeight) {
    fb_var_screeninfo info{};
    info.xres = info.xres_virtual = width;
    info.yres = height;
    info.yres_virtual = virtualHeight;
    info.bits_per_pixel = 32;
    return info;
}

// Names the one fake-device operation that a case makes fail; none leaves every operation working.
enum class Fault { none, open, query, pan, vsync };

// Bytes of the backing file that are not `value`, in the page starting at `page` bytes.
std::size_t bytesOtherThan(const std::vector<char>& memory, std::size_t page, char value) {
    // A file too short to hold the page counts every byte as wrong, so a missing or truncated page
    // fails the comparison instead of being read past its end.
    if (memory.size() < page + kLagPageBytes) return kLagPageBytes;
    return std::size_t(std::count_if(memory.begin() + std::ptrdiff_t(page),
                                     memory.begin() + std::ptrdiff_t(page + kLagPageBytes),
                                     [value](char byte) { return byte != value; }));
}

// Each case presents black, white, black starting from y offset 0. A working two-page mode pans to
// 720, 0, 720 and writes at page 1, page 0, page 1.
TEST(PagePresenter, WritesTheHiddenPageThenPansToIt) {
    const std::string noQuery = "could not query current framebuffer mode";
    const off_t page1 = off_t(kLagPageBytes);
    struct Case {
        const char* name;
        fb_var_screeninfo mode;
        Fault fault;
        std::vector<uint32_t> panOffsets;
        std::vector<off_t> writes;
        int vsyncWaits;
        std::string output;
    };
    // Only a failed open returns before the vsync wait, so it is the only case with zero waits. A
    // failed query or a foreign mode still waits once for each skipped frame.
    const Case cases[] = {
        {"1280 x 720 with two pages", pageMode(1280, 720, 1440), Fault::none, {720, 0, 720}, {page1, 0, page1}, 3, ""},
        {"no device: the frame is skipped", pageMode(1280, 720, 1440), Fault::open, {}, {}, 0, ""},
        {"query fails", pageMode(1280, 720, 1440), Fault::query, {}, {}, 3, noQuery + noQuery + noQuery},
        {"720 x 480", pageMode(720, 480, 960), Fault::none, {}, {}, 3, noQuery + noQuery + noQuery},
        {"no virtual height", pageMode(1280, 720, 0), Fault::none, {}, {}, 3, noQuery + noQuery + noQuery},
        // The device stays on the shown page, so the next frame writes the same hidden page again.
        {"pan fails", pageMode(1280, 720, 1440), Fault::pan, {}, {page1, page1, page1}, 3,
         "could not swap framebuffer" "could not swap framebuffer" "could not swap framebuffer"},
        {"vsync fails", pageMode(1280, 720, 1440), Fault::vsync, {720, 0, 720}, {page1, 0, page1}, 3,
         "could not wait for vsync" "could not wait for vsync" "could not wait for vsync"},
    };
    for (const Case& c : cases) {
        zund::testing::TemporaryDirectory folder;
        FakeFramebufferDevice framebuffer;
        framebuffer.setVariableInfo(c.mode);
        framebuffer.setBackingFile(folder / "memory");
        // Only the fault named by the case is switched on; every other setter gets false.
        framebuffer.setOpenFails(c.fault == Fault::open);
        framebuffer.setGetFails(c.fault == Fault::query);
        framebuffer.setPanFails(c.fault == Fault::pan);
        framebuffer.setVsyncFails(c.fault == Fault::vsync);
        PagePresenter presenter(framebuffer);
        ::testing::internal::CaptureStdout();
        presenter.present(false);
        presenter.present(true);
        presenter.present(false);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output) << c.name;

        std::vector<uint32_t> panOffsets;
        // Every pan, in every case, must ask for FB_ACTIVATE_VBL so the flip happens at the
        // vertical blank.
        for (const fb_var_screeninfo& pan : framebuffer.pans()) {
            panOffsets.push_back(pan.yoffset);
            EXPECT_EQ(pan.activate, uint32_t(FB_ACTIVATE_VBL)) << c.name;
        }
        EXPECT_EQ(panOffsets, c.panOffsets) << c.name;
        EXPECT_EQ(framebuffer.writeOffsets(), c.writes) << c.name;
        EXPECT_EQ(framebuffer.vsyncCount(), c.vsyncWaits) << c.name;
        // Zero open descriptors after three frames shows that each frame closed what it opened,
        // skipped frames included.
        EXPECT_EQ(framebuffer.openDescriptors(), 0) << c.name << ": closed every frame";
        std::error_code missing;
        const auto size = std::filesystem::file_size(folder / "memory", missing);
        // A case that never writes may leave the backing file absent or empty. Passing an error
        // code keeps file_size from throwing when the file is absent.
        if (c.writes.empty()) {
            EXPECT_TRUE(missing || size == 0) << c.name << ": nothing written";
        }
    }
}

// Black, white, black on two pages: the white frame went to page 0 and the last black one over page 1.
TEST(PagePresenter, ImagesFillWholePages) {
    // The frames land as black on page 1, white on page 0, then black on page 1 again, so page 0
    // ends white and page 1 ends black.
    zund::testing::TemporaryDirectory folder;
    FakeFramebufferDevice framebuffer;
    framebuffer.setVariableInfo(pageMode(1280, 720, 1440));
    framebuffer.setBackingFile(folder / "memory");
    PagePresenter presenter(framebuffer);
    presenter.present(false);
    presenter.present(true);
    presenter.present(false);
    std::ifstream file(folder / "memory", std::ios::binary);
    const std::vector<char> memory{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Exactly two pages long: the writes at 0 and 3,686,400, each of one page, reach no further.
    ASSERT_EQ(memory.size(), 2 * kLagPageBytes);
    EXPECT_EQ(bytesOtherThan(memory, 0, char(0xFF)), 0u) << "page 0 white";
    EXPECT_EQ(bytesOtherThan(memory, kLagPageBytes, 0), 0u) << "page 1 black";
}

} // namespace
} // namespace zund::diag::testing
