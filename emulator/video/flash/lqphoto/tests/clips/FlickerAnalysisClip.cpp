// flicker_analysis_clip: title 4278 over 180 frames, a flickering checkerboard for frames 0-89 and a
// still picture after. Prints the range handed to effect 15 per frame; fails unless it narrows during
// the flicker and is back at [0, 255] by the end.
#include <cstdio>
#include <vector>

#include "emulator/video/flash/lqphoto/FlickerAnalysis.h"
#include "emulator/video/flash/lqphoto/tests/HookEmu.h"

int main() {
    lqphototest::Fixture f;
    lqphoto::resetFlickerAnalysis();
    lqphoto::flickerAnalysis().configureForTitle(4278);
    f.forTitle(4278);
    int narrowest = 255;
    bool narrowed = false;
    uint8_t lastLow = 0;
    uint8_t lastHigh = 0;
    for (int frame = 0; frame < 180; ++frame) {
        std::vector<uint8_t> picture(256 * 224 * 4);
        for (int y = 0; y < 224; ++y)
            for (int x = 0; x < 256; ++x) {
                const bool on = frame < 90 ? (((x / 16) + (y / 16) + frame) % 2 != 0) : (((x / 16) + (y / 16)) % 2 != 0);
                uint8_t* p = &picture[size_t(y * 256 + x) * 4];
                p[0] = p[1] = p[2] = on ? 255 : 0;
                p[3] = 255;
            }
        f.present(picture);
        const lqphoto::FlickerAnalysis& a = lqphoto::flickerAnalysis();
        std::printf("frame %3d: spread %2d level %.2f range [%3d, %3d]\n", frame, a.spreadLevel, a.flickerLevel,
                    a.outputLow, a.outputHigh);
        if (frame < 90 && a.outputHigh - a.outputLow < 255) narrowed = true;
        narrowest = std::min(narrowest, a.outputHigh - a.outputLow);
        lastLow = a.outputLow;
        lastHigh = a.outputHigh;
    }
    const bool ok = narrowed && lastLow == 0 && lastHigh == 255;
    std::printf("narrowest range width %d; final range [%d, %d]\n%s\n", narrowest, lastLow, lastHigh,
                ok ? "flicker_analysis_clip: passed" : "flicker_analysis_clip: FAILED");
    return ok ? 0 : 1;
}
