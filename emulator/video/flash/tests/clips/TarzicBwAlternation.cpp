// tarzic_bw_alternation: a full-screen black/white alternation every 4 frames through the large
// filter in each mode. Prints the first frame with a decision, how long lumActive stays set, and the
// mean absolute frame-to-frame luminance change of input and output after the first decision. Fails
// when a filter never decides, or when the output changes as much as the input in modes 0, 1 and 3.
#include <cstdio>
#include <vector>

#include "emulator/video/flash/Tarzic.h"
#include "emulator/video/flash/tests/Clips.h"

namespace {

constexpr int32_t kFrames = 160;
constexpr int32_t kFlashFrames = 100;  // a still black picture afterwards

bool runMode(uint32_t mode) {
    zund::Tarzic55* filter = zund::createTarzic55();
    if (filter == nullptr || !filter->Configure(256, 224, 256, 0)) return false;
    filter->SetMode(mode);
    int32_t firstDecision = -1;
    int32_t activeStart = -1;
    int32_t activeEnd = -1;
    double inputChange = 0.0;
    double outputChange = 0.0;
    int32_t measured = 0;
    std::vector<uint8_t> previousInput;
    std::vector<uint8_t> previousOutput;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        flashtest::Picture picture = frame < kFlashFrames ? flashtest::blackWhite(256, 224, frame)
                                                          : flashtest::Picture(256, 224);
        const std::vector<uint8_t> input = picture.bytes;
        filter->ProcessFrame(picture.data());
        if (filter->decision && firstDecision < 0) firstDecision = frame;
        if (filter->lumActive && activeStart < 0) activeStart = frame;
        if (!filter->lumActive && activeStart >= 0 && activeEnd < 0) activeEnd = frame;
        if (firstDecision >= 0 && firstDecision < frame && frame < kFlashFrames) {
            inputChange += flashtest::meanLuminanceChange(input, previousInput);
            outputChange += flashtest::meanLuminanceChange(picture.bytes, previousOutput);
            ++measured;
        }
        previousInput = input;
        previousOutput = picture.bytes;
    }
    zund::destroyTarzic(filter);
    if (activeEnd < 0) activeEnd = kFrames;
    const double inputMean = measured ? inputChange / measured : 0.0;
    const double outputMean = measured ? outputChange / measured : 0.0;
    std::printf("mode %u: first decision at frame %d; lumActive frames %d-%d (%d frames, flashing stopped at %d); "
                "mean luminance change after the decision: input %.2f, output %.2f\n",
                mode, firstDecision, activeStart, activeEnd - 1, activeEnd - activeStart, kFlashFrames, inputMean,
                outputMean);
    if (firstDecision < 0) return false;
    if (activeEnd - activeStart < 22) return false;
    if (mode != 2 && !(outputMean < inputMean)) return false;
    return true;
}

} // namespace

int main() {
    bool ok = true;
    for (uint32_t mode = 0; mode < 4; ++mode) ok = runMode(mode) && ok;
    std::printf("%s\n", ok ? "tarzic_bw_alternation: passed" : "tarzic_bw_alternation: FAILED");
    return ok ? 0 : 1;
}
