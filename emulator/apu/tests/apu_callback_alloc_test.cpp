// The audio callback allocates nothing: a counting global operator new watches every path
// (silent start, plain copy, stretching, compressing, muted, effects).
#include <gtest/gtest.h>

#include <vector>

#include "base/tests/AllocationCounter.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/apu/tests/apu_line_driver.h"

namespace KMRD {
namespace {

TEST(callback_allocation, NoAllocationOnAnyPath) {
    auto unit = test::makeResetUnit();
    auto out = std::make_unique<AudioOutput>();
    out->unit = unit.get();
    out->threshold = 6144;
    out->prime();
    std::vector<int16_t> stream(1024);
    std::vector<int16_t> effectData(4096, 100);
    // The 4096 samples are 8192 bytes, the effect's length; position and remaining are then set so
    // the effect plays from its start during the counted calls.
    SoundEffect effect{reinterpret_cast<uint8_t*>(effectData.data()), nullptr, 8192, 0};
    effect.position = effect.data;
    effect.remaining = 8192;
    AudioOutput::s_effects.push_back(&effect);
    SoundDSP& dsp = unit->dsp;

    // Every allocation the test needs is made above this line, so any count between here and
    // `after` can only come from the callback.
    const uint64_t before = zund::testing::allocationCount();
    struct Pass {
        int32_t fill;
        float rate;
        uint8_t muted;
    };
    // Fills are in bytes. 1000 sits below the 6144 threshold and gives silence, 6144 at 1.0 gives
    // a plain copy, 4000 at 1.015 stretches, 10000 at 0.985 compresses, and the last pass is
    // muted.
    const Pass passes[] = {{1000, 1.0f, 0}, {6144, 1.0f, 0}, {4000, 1.015f, 0}, {10000, 0.985f, 0}, {6144, 1.0f, 1}};
    for (const Pass& pass : passes) {
        for (int call = 0; call < 20; ++call) {
            out->rate = pass.rate;
            for (int32_t& h : out->history) h = pass.fill;
            out->historySum = 6 * pass.fill;
            out->muted = pass.muted;
            // The write index goes fill / 2 samples past the read index, because the fill counts
            // bytes of 16-bit samples.
            dsp.storeRingWrite(static_cast<uint16_t>(dsp.loadRingRead() + pass.fill / 2));
            AudioOutput::callback(out.get(), reinterpret_cast<Uint8*>(stream.data()), 2048);
        }
    }
    const uint64_t after = zund::testing::allocationCount();
    AudioOutput::s_effects.clear();
    EXPECT_GT(before, 0u);  // the counter sees the test's own allocations
    EXPECT_EQ(after - before, 0u);
    // Only the second pass starts the output, and no later pass starts it again.
    EXPECT_EQ(out->started, 1);
}

}  // namespace
}  // namespace KMRD
