#pragma once
// lagprobe-fb's frames: whole 1280 x 720 x 32-bit images written into the framebuffer page that is not
// shown, then a pan to it at the next vertical blank and a wait for that blank. The device is opened and
// its mode read afresh every frame.
#include <cstddef>
#include <cstdint>
#include <linux/fb.h>
#include <vector>

#include "diagnostics/lagprobe/RawLagProbe.h"

namespace zund::platform {
class FramebufferDevice;
}

namespace zund::diag {

inline constexpr uint32_t kLagPageWidth = 1280;
inline constexpr uint32_t kLagPageHeight = 720;
inline constexpr std::size_t kLagPageBytes = std::size_t(kLagPageWidth) * kLagPageHeight * 4;  // 3,686,400

class PagePresenter final : public LagFramePresenter {
public:
    // The white image is made first (before SDL starts), the black one with it.
    explicit PagePresenter(platform::FramebufferDevice& framebuffer);

    void present(bool white) override;

    // The variable screen information, kept between frames.
    fb_var_screeninfo info{};

private:
    // The page geometry is fixed to 1280 x 720 x 32 with room for two pages; a frame in another mode (or
    // after a failed query) is neither written nor panned, since its offsets would be wrong.
    bool pageModeReady() const;

    platform::FramebufferDevice& framebuffer_;
    std::vector<uint8_t> white_;
    std::vector<uint8_t> black_;
};

} // namespace zund::diag
