// One frame of the flash filter: statistics, detection, the two compensation stages and the copy
// of the result that the next frame's blend reads.
#include <cstring>

#include "emulator/video/flash/Tarzic.h"

namespace zund {

template <int C, int R> void Tarzic<C, R>::ProcessFrame(uint8_t* picture, PixelPath path) {
    gatherStatistics(picture, path);
    firstStatistics();
    DetectFlash();
    runFirstStage(picture, path);
    gatherStatistics(picture, path);
    passTwoValues();
    selectPass(pass2, compensationOn && decision);
    clampGains();
    applyBands(picture, pass2.kind, pass2.variant, path);
    std::memcpy(previousPicture, picture + size_t(borderRows) * size_t(rowStride) * 4u,
                size_t(activeRows) * size_t(rowStride) * 4u);
}

template void Tarzic<3, 3>::ProcessFrame(uint8_t*, PixelPath);
template void Tarzic<5, 5>::ProcessFrame(uint8_t*, PixelPath);

} // namespace zund
