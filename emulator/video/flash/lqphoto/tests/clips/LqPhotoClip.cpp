// lqphoto_clip: title 4134 over 70 frames, a still grey picture for frames 0-39, then white every
// other frame. Prints the detector's strength per frame and the frame-to-frame luma change of input
// and output; fails unless the first-call ramp is back at 0 before frame 40, the strength reaches 1.0
// at frame 49, and the output changes less than the input after frame 40.
#include <cmath>
#include <cstdio>
#include <vector>

#include "emulator/video/flash/lqphoto/tests/HookEmu.h"
#include "emulator/video/flash/tests/Clips.h"

int main() {
    lqphototest::Fixture f;
    f.forTitle(4134);
    std::vector<uint8_t> previousInput;
    std::vector<uint8_t> previousOutput;
    double inputChange = 0.0;
    double outputChange = 0.0;
    bool ok = true;
    float strengthAt39 = -1.0f;
    float strengthAt49 = -1.0f;
    float strengthAt48 = -1.0f;
    for (int frame = 0; frame < 70; ++frame) {
        flashtest::Picture picture(256, 224);
        const uint8_t v = (frame >= 40 && frame % 2 == 0) ? 255 : 60;
        picture.fill(v, v, v);
        const std::vector<uint8_t> output = f.present(picture.bytes);
        double in = 0.0;
        double out = 0.0;
        if (frame > 0) {
            in = flashtest::meanLuminanceChange(picture.bytes, previousInput);
            out = flashtest::meanLuminanceChange(output, previousOutput);
        }
        if (frame > 40) {
            inputChange += in;
            outputChange += out;
        }
        const float strength = lqphoto::state().strength;
        if (frame == 39) strengthAt39 = strength;
        if (frame == 48) strengthAt48 = strength;
        if (frame == 49) strengthAt49 = strength;
        std::printf("frame %2d: strength %.2f  luma change input %6.2f output %6.2f\n", frame, strength, in, out);
        previousInput = picture.bytes;
        previousOutput = output;
    }
    std::printf("after frame 40: mean luma change input %.2f, output %.2f\n", inputChange / 29.0, outputChange / 29.0);
    ok = strengthAt39 == 0.0f && strengthAt48 < 1.0f && std::fabs(strengthAt49 - 1.0f) < 1e-6f &&
         outputChange < inputChange;
    std::printf("%s\n", ok ? "lqphoto_clip: passed" : "lqphoto_clip: FAILED");
    return ok ? 0 : 1;
}
