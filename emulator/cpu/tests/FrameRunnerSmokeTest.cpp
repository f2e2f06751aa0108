// The frame smoke check: a program that counts its vblank NMIs runs 600 frames through the test
// loader with the two-cycle sound CPU; each frame must run the whole sound budget and 262 lines.

#include <gtest/gtest.h>

#include <cstdint>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/stubs/StandIns.h"

namespace KMRD::test {
namespace {

using testing::TestConsole;
using testing::loadSettingsFor;

// What the DSP was handed since the last call, in 1/65,536 sample: whole samples it wrote (two
// ring entries each) and the change of its fraction. It also takes the samples out of the ring, as
// the audio callback does, since the DSP stops writing into a full ring.
struct DspMeter {
    SoundDSP& dsp;
    uint16_t write = dsp.ringWrite;
    uint32_t clock = dsp.sampleClock;

    int64_t take() {
        const uint32_t samples = uint32_t(uint16_t(dsp.ringWrite - write) & SoundDSP::kRingMask) / 2;
        const int64_t amount = int64_t(samples) * 65536 + int64_t(dsp.sampleClock) - int64_t(clock);
        write = dsp.ringWrite;
        clock = dsp.sampleClock;
        dsp.storeRingRead(write);
        return amount;
    }
};

// A frame is 262 x 349,440 = 91,553,280 units; a stand-in sound instruction 2 x 4,656 = 9,312, so a
// frame holds 9,831.75 of them. Where a frame ends within a main-CPU instruction (at most 8,192
// units in this program) and where the sound CPU stands beyond it (under one instruction) moves
// single frames by at most one instruction beyond 9,831-9,832; the sum over all frames may differ
// from the exact budget only by those two boundary terms.
constexpr int64_t kFrameUnits = 91553280;
constexpr int64_t kSoundInstructionUnits = 9312;

TEST(FrameSmoke, kmrd_frame_smoke) {
    standins::resetCounters();
    TestConsole console;
    ASSERT_TRUE(console.loadFile(FIXTURE_FRAME_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
    System& sys = console.system();
    EXPECT_EQ(sys.frameNumber, 1u);

    const int64_t lineStep = SoundDSP::s_lineStep;
    DspMeter dsp{sys.audio.dsp};
    const uint64_t soundAtStart = standins::g_soundInstructions;
    int failures = 0;
    for (int call = 2; call <= 600; ++call) {
        const uint64_t soundBefore = standins::g_soundInstructions;
        sys.runFrame();
        const int64_t sound = int64_t(standins::g_soundInstructions - soundBefore);
        const int64_t handed = dsp.take();
        const bool soundOk = sound >= 9830 && sound <= 9833;
        if ((!soundOk || handed != 262 * lineStep || sys.frameDone != 0) && failures++ < 5)
            ADD_FAILURE() << "frame " << call << ": " << sound << " sound-CPU instructions, DSP handed "
                          << double(handed) / double(lineStep) << " line steps, frame-done " << int(sys.frameDone);
    }
    const int64_t soundTotal = int64_t(standins::g_soundInstructions - soundAtStart);
    const int64_t exactUnits = 599 * kFrameUnits;
    EXPECT_LE(std::abs(soundTotal * kSoundInstructionUnits - exactUnits), 2 * kSoundInstructionUnits)
        << soundTotal << " sound-CPU instructions in 599 frames";
    const uint16_t counter = uint16_t(sys.workRam[0] | sys.workRam[1] << 8);
    EXPECT_EQ(counter, 599);
    EXPECT_EQ(sys.frameNumber, 600u);
}

}  // namespace
}  // namespace KMRD::test
