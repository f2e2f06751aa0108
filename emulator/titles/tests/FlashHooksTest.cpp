// The flash compensation's rules read the families' fields of the hook record: the binding table
// joins each rule's slots to the title's fields, and the picture samples the emulation thread
// publishes after each frame. Rules' own arithmetic is tested with the rules; here a value stored in a
// record field must reach the rule, and a countdown must land back in the field.

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/cpu/System.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/titles/tests/FamilyCases.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"
#include "emulator/video/flash/lqphoto/TitleRules.h"
#include "emulator/video/flash/lqphoto/TitleWatch.h"

namespace KMRD {
namespace {

using lqphoto::FilterCall;
using lqphoto::LqPhotoState;
using Method = FilterCall::Method;

// What one hook call shows: the filter call it named (or none), the effect it chose with one setting
// of the row's choice, and a field of the record afterwards.
struct FlashObservation {
    // Rows whose rule sets an effect in the state, instead of naming a filter call, expect None
    // here.
    Method method = Method::None;
    // The four arguments of that call. Each is compared within 1e-6 of the expected value.
    std::array<float, 4> arguments{};
    // The state's effectType after the call. Rows that name a filter call expect kCopy.
    uint32_t effect = 0;
    // The one state value chosen by the row's setting function. It stays 0 when the row gives
    // none, so the expected value must be 0 too.
    float setting = 0.0f;
    // The row's record field, read after the hook call, so a countdown the hook wrote back shows
    // up here.
    int64_t field = 0;
};

// Formats an observation for failure messages. The method is printed as its integer value.
std::string describeFlash(const FlashObservation& o) {
    std::ostringstream s;
    s << "call " << int(o.method) << " (" << o.arguments[0] << ", " << o.arguments[1] << ", " << o.arguments[2]
      << ", " << o.arguments[3] << "), effect " << o.effect << " setting " << o.setting << ", field " << o.field;
    return s.str();
}

// One binding check: the fields to store, the observation expected when the title's slots are
// bound, and which state value and which record field to read.
struct FlashBindingRow {
    const char* name;
    uint16_t title;
    // Writes into a freshly reset record before binding, so only these fields differ from zero.
    void (*set)(TitleHookState&);  // as the family stores its fields
    FlashObservation expect;
    float (*setting)(const LqPhotoState&) = nullptr;
    // Every row must give this: observeFlashRow calls it without a null check.
    int64_t (*field)(const TitleHookState&) = nullptr;
};

// Plain functions, so they fit the row's setting pointer. capOf widens the integer cap to float.
float speedOf(const LqPhotoState& s) { return s.speed; }
float factorOf(const LqPhotoState& s) { return s.factor; }
float blendOf(const LqPhotoState& s) { return s.blendCurrent; }
float rateLimitOf(const LqPhotoState& s) { return s.rateLimit; }
float capOf(const LqPhotoState& s) { return float(s.brightnessCap); }

// A captureless lambda, so it converts to the row's field function pointer. It is undefined again
// after the table.
#define FLASH_FIELD(member) [](const TitleHookState& h) -> int64_t { return h.member; }

constexpr uint32_t kCopy = lqphoto::kCopy;

// Expected values worked from each title's rule; every row differs from what the rule gives on an
// all-zero state, so a slot that reads other storage than the record fails it.
const FlashBindingRow kFlashBindingRows[] = {
    {"4196 ramp 4 -> 5: dim 12", 4196, [](TitleHookState& h) { h.t4196_fadeStep = 4; },
     {Method::MotionBlur, {0, 203, 243.0f / 255.0f, 0}, kCopy, 0, 5}, nullptr, FLASH_FIELD(t4196_fadeStep)},
    {"4196 long hold: speed 25", 4196, [](TitleHookState& h) { h.t4196_longHold = 3; },
     {Method::MotionBlur, {25, 203, 1, 0}, kCopy, 0, 2}, nullptr, FLASH_FIELD(t4196_longHold)},
    {"4196 short hold: speed 7", 4196, [](TitleHookState& h) { h.t4196_shortHold = 3; },
     {Method::MotionBlur, {7, 203, 1, 0}, kCopy, 0, 2}, nullptr, FLASH_FIELD(t4196_shortHold)},
    {"4196 flash level: fixed 70", 4196, [](TitleHookState& h) { h.t4196_flashLevel = 1; },
     {Method::MotionBlur, {0, 203, 1, 70}, kCopy, 0, 0}, nullptr, FLASH_FIELD(t4196_flashLevel)},
    {"4196 flash on: speed 7", 4196, [](TitleHookState& h) { h.t4196_flashOn = 1; },
     {Method::MotionBlur, {7, 203, 1, 0}, kCopy, 0, 1}, nullptr, FLASH_FIELD(t4196_flashOn)},
    // 4206: bit 0 sets 16, counted to 15 (> 10): the table's entry 13, 5.
    {"4206 flash code", 4206, [](TitleHookState& h) { h.t4206_flashCode = 0x0D01; },
     {Method::None, {}, lqphoto::kDimWithSpeed, 5, 15}, speedOf, FLASH_FIELD(t4206_flashTimer)},
    // 8 counted to 7 with entry 30 (7): max(1, 7 x 7 / 11).
    {"4207 flash timer", 4207, [](TitleHookState& h) { h.t4206_flashTimer = 8, h.t4206_flashCode = 0x1E00; },
     {Method::None, {}, lqphoto::kDimWithSpeed, 49.0f / 11.0f, 7}, speedOf, FLASH_FIELD(t4206_flashTimer)},
    {"4208 hold flag: speed 7", 4208, [](TitleHookState& h) { h.t4206_holdFlag = 3; },
     {Method::None, {}, lqphoto::kDimWithSpeed, 7, 0}, speedOf, FLASH_FIELD(t4206_flashTimer)},
    {"4209 timer 40: cut to 30, 29 left", 4209, [](TitleHookState& h) { h.t4209_flashTimer = 40; },
     {Method::None, {}, lqphoto::kTemporalBlend, 0.42f, 29}, blendOf, FLASH_FIELD(t4209_flashTimer)},
    {"4210 timer 2", 4210, [](TitleHookState& h) { h.t4209_flashTimer = 2; },
     {Method::None, {}, lqphoto::kTemporalBlend, 0.42f, 1}, blendOf, FLASH_FIELD(t4209_flashTimer)},
    {"4379 timer 2", 4379, [](TitleHookState& h) { h.t4209_flashTimer = 2; },
     {Method::None, {}, lqphoto::kTemporalBlend, 0.42f, 1}, blendOf, FLASH_FIELD(t4209_flashTimer)},
    {"4243 countdown with mode 5", 4243, [](TitleHookState& h) { h.t4243_flashCountdown = 1, h.t4243_flashMode = 5; },
     {Method::RiseFilter, {5, 32, 224, 0.82f}, kCopy, 0, 1}, nullptr, FLASH_FIELD(t4243_flashCountdown)},
    {"4243 countdown with mode 0", 4243, [](TitleHookState& h) { h.t4243_flashCountdown = 1; },
     {Method::RiseFilter, {0, 32, 224, 0.82f}, kCopy, 0, 1}, nullptr, FLASH_FIELD(t4243_flashCountdown)},
    {"4248 mosaic 2, level 9", 4248, [](TitleHookState& h) { h.sampleMosaicSize = 2, h.t4248_filterLevel = 9; },
     {Method::RiseFilter, {1, 9, 255, 0.85f}, kCopy, 0, 9}, nullptr, FLASH_FIELD(t4248_filterLevel)},
    {"4248 mosaic 2, level 0", 4248, [](TitleHookState& h) { h.sampleMosaicSize = 2; },
     {Method::RiseFilter, {1, 0, 255, 0.85f}, kCopy, 0, 0}, nullptr, FLASH_FIELD(t4248_filterLevel)},
    // 4271: A moves the dim byte up by 19; A clear with B set latches it to 0.
    {"4271 flash scene", 4271, [](TitleHookState& h) { h.t4271_flashScene = 1; },
     {Method::MotionBlur, {2.5f, 178, 236.0f / 255.0f, 0}, kCopy, 0, 19}, nullptr, FLASH_FIELD(t4271_dimLevel)},
    {"4272 dim level 38 falls to 19", 4272, [](TitleHookState& h) { h.t4271_dimLevel = 38; },
     {Method::MotionBlur, {0, 178, 236.0f / 255.0f, 0}, kCopy, 0, 19}, nullptr, FLASH_FIELD(t4271_dimLevel)},
    {"4273 flash hold latches", 4273, [](TitleHookState& h) { h.t4271_dimLevel = 38, h.t4271_flashHold = 1; },
     {Method::MotionBlur, {0, 178, 1, 0}, kCopy, 0, 1}, nullptr, FLASH_FIELD(t4271_dimLatch)},
    {"4274 latch holds the dim byte at 0", 4274, [](TitleHookState& h) { h.t4271_dimLevel = 38, h.t4271_dimLatch = 1; },
     {Method::MotionBlur, {0, 178, 1, 0}, kCopy, 0, 0}, nullptr, FLASH_FIELD(t4271_dimLevel)},
    {"4275 hi-res mode 5", 4275, [](TitleHookState& h) { h.sampleBgMode = 5; },
     {Method::None, {}, lqphoto::kDimByCap, 178, 5}, capOf, FLASH_FIELD(sampleBgMode)},
    {"4285 flag read and cleared", 4285, [](TitleHookState& h) { h.t4285_flashSeen = 1; },
     {Method::None, {}, lqphoto::kDimThroughHistory, 231.0f / 256.0f, 0}, factorOf, FLASH_FIELD(t4285_flashSeen)},
    {"4342 timer 700: cut to 600, 599 left", 4342, [](TitleHookState& h) { h.t4342_flashTimer = 700; },
     {Method::None, {}, lqphoto::kDimByCap, 0.7019608f, 599}, factorOf, FLASH_FIELD(t4342_flashTimer)},
    {"4316 long hold", 4316, [](TitleHookState& h) { h.t4316_longHold = 5; },
     {Method::RiseFilter, {1, 32, 191, 0.7529412f}, kCopy, 0, 4}, nullptr, FLASH_FIELD(t4316_longHold)},
    {"4317 fade step", 4317, [](TitleHookState& h) { h.t4316_fadeStep = 5; },
     {Method::RiseFilter, {1, 2, 191, 1}, kCopy, 0, 4}, nullptr, FLASH_FIELD(t4316_fadeStep)},
    {"4318 flash hold under mosaic 2", 4318, [](TitleHookState& h) { h.t4316_flashHold = 5, h.sampleMosaicSize = 2; },
     {Method::RiseFilter, {1, 4, 191, 1}, kCopy, 0, 4}, nullptr, FLASH_FIELD(t4316_flashHold)},
    {"4310 timer 250: 198, 197 left", 4310, [](TitleHookState& h) { h.t4310_flashTimer = 250, h.t4310_flashLevel = 6; },
     {Method::RiseLine, {232, 6, 0, 0}, kCopy, 0, 197}, nullptr, FLASH_FIELD(t4310_flashTimer)},
    {"4347 countdown 70: cut to 60", 4347, [](TitleHookState& h) { h.t4347_flashCountdown = 70, h.t4347_flashStrength = 12; },
     {Method::RiseFilter, {1, 12, 255, 0.8f}, kCopy, 0, 59}, nullptr, FLASH_FIELD(t4347_flashCountdown)},
    {"4353 countdown 250: 19, 18 left", 4353, [](TitleHookState& h) { h.t4353_flashCountdown = 250, h.t4353_flashLevel = 9; },
     {Method::RiseLine, {192, 9, 0, 0}, kCopy, 0, 18}, nullptr, FLASH_FIELD(t4353_flashCountdown)},
    {"4353 countdown -4: 0, off", 4353, [](TitleHookState& h) { h.t4353_flashCountdown = -4, h.t4353_flashLevel = 9; },
     {Method::RiseLine, {0, 1, 0, 0}, kCopy, 0, 0}, nullptr, FLASH_FIELD(t4353_flashCountdown)},
    {"4356 countdown 2", 4356, [](TitleHookState& h) { h.t4354_flashCountdown = 2, h.t4354_flashStrength = 7; },
     {Method::RiseFilter, {1, 7, 255, 1}, kCopy, 0, 1}, nullptr, FLASH_FIELD(t4354_flashCountdown)},
    {"4363 countdown 150: 19, 18 left", 4363, [](TitleHookState& h) { h.t4363_flashCountdown = 150, h.t4363_flashRise = 4; },
     {Method::RiseFilter, {4, 32, 255, 1}, kCopy, 0, 18}, nullptr, FLASH_FIELD(t4363_flashCountdown)},
    {"4396 frames 3", 4396, [](TitleHookState& h) { h.t4396_flashFrames = 3, h.t4396_flashLevel = 6; },
     {Method::RiseFilter, {6, 32, 255, 1}, kCopy, 0, 2}, nullptr, FLASH_FIELD(t4396_flashFrames)},
    {"4328 countdown set", 4328, [](TitleHookState& h) { h.t4327_flashCountdown = 1, h.t4327_flashStrength = 10; },
     {Method::RiseFilter, {1, 10, 224, 1}, kCopy, 0, 1}, nullptr, FLASH_FIELD(t4327_flashCountdown)},
    {"4388 countdown set", 4388, [](TitleHookState& h) { h.t4327_flashCountdown = 1, h.t4327_flashStrength = 10; },
     {Method::RiseFilter, {1, 10, 224, 1}, kCopy, 0, 1}, nullptr, FLASH_FIELD(t4327_flashCountdown)},
    {"4397 count set", 4397, [](TitleHookState& h) { h.t4397_flashCount = 1, h.t4397_flashLevel = 3; },
     {Method::RiseFilter, {3, 32, 255, 1}, kCopy, 0, 1}, nullptr, FLASH_FIELD(t4397_flashCount)},
    // Picture samples.
    {"4139 mode 0, BG1 scroll (0, 7): loud", 4139, [](TitleHookState& h) { h.sampleBg1Scroll = 0x70000; },
     {Method::None, {}, lqphoto::kDimWithChangeLimit, 0.026f, 0}, rateLimitOf, FLASH_FIELD(sampleBgMode)},
    {"4158 mode 1, BG1 scroll (0, 0x180): loud", 4158,
     [](TitleHookState& h) { h.sampleBg1Scroll = 0x1800000, h.sampleBgMode = 1; },
     {Method::None, {}, lqphoto::kDimWithChangeLimit, 0.045f, 1}, rateLimitOf, FLASH_FIELD(sampleBgMode)},
    {"4245 hi-res mode 6", 4245, [](TitleHookState& h) { h.sampleBgMode = 6; },
     {Method::None, {}, lqphoto::kDimByCap, 224, 6}, capOf, FLASH_FIELD(sampleBgMode)},
    {"4246 mosaic 2", 4246, [](TitleHookState& h) { h.sampleMosaicSize = 2; },
     {Method::MotionBlur, {3, 224, 0.7899f, 0}, kCopy, 0, 2}, nullptr, FLASH_FIELD(sampleMosaicSize)},
    {"4290 hi-res mode 5", 4290, [](TitleHookState& h) { h.sampleBgMode = 5; },
     {Method::None, {}, lqphoto::kDimByCap, 224, 5}, capOf, FLASH_FIELD(sampleBgMode)},
    {"4408 mosaic 2", 4408, [](TitleHookState& h) { h.sampleMosaicSize = 2; },
     {Method::None, {}, lqphoto::kDimWithSpeed, 2, 2}, speedOf, FLASH_FIELD(sampleMosaicSize)},
};

#undef FLASH_FIELD

// Makes one hook call for the row's title, then reads the filter call it recorded and the state it
// left. The field is read afterwards, so a value the rule wrote back is seen. For example, the
// 4209 row stores 40, the rule cuts it to 30, counts one frame, and the field reads 29.
FlashObservation observeFlashRow(const FlashBindingRow& row, const TitleHookState& hooks) {
    lqphoto::applyFlashingFilter(row.title);
    const FilterCall call = lqphoto::lastFilterCall();
    const LqPhotoState& s = lqphoto::state();
    FlashObservation o;
    o.method = call.method;
    // Only the first four call arguments are kept. The index is converted for std::array.
    for (int i = 0; i < 4; ++i) o.arguments[size_t(i)] = call.arguments[i];
    o.effect = s.effectType;
    o.setting = row.setting != nullptr ? row.setting(s) : 0.0f;
    o.field = row.field(hooks);
    return o;
}

// Float values such as 243/255 or 49/11 come out of the rule's arithmetic, so arguments and
// setting get an absolute tolerance of 1e-6. Method, effect and field must match exactly.
bool sameFlashObservation(const FlashObservation& a, const FlashObservation& b) {
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(a.arguments[i] - b.arguments[i]) > 1e-6f) return false;
    return a.method == b.method && a.effect == b.effect && std::abs(a.setting - b.setting) <= 1e-6f &&
           a.field == b.field;
}

// Each row runs bound, then unbound. The bound run must match the expectation and the unbound run
// must not. Before each run the record, the lqphoto state and the hook locals are reset, so the
// first run leaves nothing for the second.
TEST(FlashHooks, BindingsReachTheRecord) {
    auto sys = std::make_unique<System>();
    for (const FlashBindingRow& row : kFlashBindingRows) {
        SCOPED_TRACE(row.name);
        for (const bool bound : {true, false}) {
            sys->titleHooks = TitleHookState{};
            row.set(sys->titleHooks);
            lqphoto::resetState();
            lqphoto::resetHookLocals();
            if (bound)
                lqphoto::bindTitleHookSlots(row.title, *sys);
            else
                lqphoto::unbindTitleHookSlots();
            // The record is passed in so the field is read from the same record the slots were
            // bound to.
            const FlashObservation actual = observeFlashRow(row, sys->titleHooks);
            // Unbound, every slot reads zero and the record is left alone: the row must tell the two apart.
            EXPECT_EQ(sameFlashObservation(actual, row.expect), bound)
                << (bound ? "bound" : "unbound") << ": " << describeFlash(actual) << "; expected "
                << describeFlash(row.expect);
        }
    }
    // Title 4175's gate reads BG1's scroll words; a title with no row binds nothing.
    sys->titleHooks = TitleHookState{};
    // A negative X word shows that the slot keeps the sign when it is loaded back.
    sys->titleHooks.sampleBg1ScrollX = -16;
    sys->titleHooks.sampleBg1ScrollY = 32;
    lqphoto::bindTitleHookSlots(4175, *sys);
    EXPECT_EQ(lqphoto::titleHookState().scrollWord[0].load(), -16);
    EXPECT_EQ(lqphoto::titleHookState().scrollWord[1].load(), 32);
    // Binding title 4000, which has no row, replaces 4175's binding. The scroll slot then reports
    // unbound and reads zero.
    lqphoto::bindTitleHookSlots(4000, *sys);
    EXPECT_FALSE(lqphoto::titleHookState().scrollWord[0].bound());
    EXPECT_EQ(lqphoto::titleHookState().scrollWord[0].load(), 0);
    lqphoto::titleHookState().scrollWord[0].store(5);
    EXPECT_EQ(lqphoto::titleHookState().scrollWord[0].load(), 0) << "the zero word is never written";
    // Slots are unbound before sys goes out of scope, since they were bound to its record's
    // fields.
    lqphoto::unbindTitleHookSlots();
}

// flash_samples.s through the emulator's load and frame step, then one hook call a frame: the
// program's frame number n (work RAM $0000) says which values the frame left.
struct FlashSampleRun {
    std::vector<int> frames;  // n of each frame whose hook call matched
    std::vector<int> seen;    // n of every frame
};

// Loads flash_samples.s as the given title and applies prepare to the loaded system. It resets the
// lqphoto state, then runs 30 frames. Each frame is one emulateOneFrame, then one hook call
// through the emulator object. The program's frame number n is read from work RAM $0000, and n is
// recorded whenever matched() holds after that call.
FlashSampleRun runFlashSamples(uint16_t title, void (*prepare)(System&), bool (*matched)()) {
    FlashSampleRun run;
    testing::TitleImageMachine machine(testing::readTitleImage(FLASH_SAMPLES_BIN), {.title = title});
    EXPECT_EQ(machine.status(), 0);
    // A failed load returns empty vectors, so the caller's comparisons fail as well.
    if (machine.status() != 0) return run;
    prepare(machine.system());
    // The reset comes after the load and prepare, so the first hook call starts from a cleared
    // rule state.
    lqphoto::resetState();
    lqphoto::resetHookLocals();
    for (int frame = 0; frame < 30; ++frame) {
        emulateOneFrame();
        g_kmrdEmu.ApplyFlashingFilter();
        const int n = machine.system().workRam[0];
        run.seen.push_back(n);
        if (matched()) run.frames.push_back(n);
    }
    return run;
}

// Both ends are included: frameRange(10, 19) gives the ten values 10 through 19.
std::vector<int> frameRange(int first, int last) {
    std::vector<int> frames;
    for (int n = first; n <= last; ++n) frames.push_back(n);
    return frames;
}

// A frame matches when the rate limit equals 0.026f exactly, the same value the 4139 binding row
// expects for a loud scroll. Frames 10-19 must match and no others.
TEST(FlashHooks, PictureSamples4139) {
    const FlashSampleRun run = runFlashSamples(
        4139, [](System&) {}, [] { return lqphoto::state().rateLimit == 0.026f; });
    // At least 25 entries are needed so that the index size() - 2 below is valid.
    ASSERT_GE(run.seen.size(), 25u);
    EXPECT_EQ(run.seen.back(), run.seen[run.seen.size() - 2] + 1) << "one NMI a frame";
    // n must reach 22 so the run has covered frames after 19, and the end of matching is actually
    // seen.
    EXPECT_GE(run.seen.back(), 22) << "the run passes the loud frames";
    EXPECT_EQ(run.frames, frameRange(10, 19));
}

// Filter level 9 is stored after the load. A frame matches when the call's second argument carries
// that 9, and only frames 5 and 6 may do so.
TEST(FlashHooks, PictureSamples4248) {
    const FlashSampleRun run = runFlashSamples(
        4248, [](System& sys) { sys.titleHooks.t4248_filterLevel = 9; },
        [] { return lqphoto::lastFilterCall().arguments[1] == 9.0f; });
    EXPECT_EQ(run.frames, frameRange(5, 6));
}

// The bound fields are the record's, so a QuickSave carries them: saved, changed, loaded back, the
// hook counts the saved value down.
TEST(FlashHooks, QuickSaveCarriesBoundFields) {
    // A bound field, the value saved in it, and the value expected after one hook call following
    // the load.
    struct Case {
        uint16_t title;
        int32_t TitleHookState::*field;
        int32_t saved, after;
    };
    // Title 4342 cuts 700 to 600, then counts down to 599, as in its binding row. Titles 4353 and
    // 4396 simply count down by one.
    for (const Case& c : {Case{4342, &TitleHookState::t4342_flashTimer, 700, 599},
                          Case{4353, &TitleHookState::t4353_flashCountdown, 7, 6},
                          Case{4396, &TitleHookState::t4396_flashFrames, 5, 4}}) {
        SCOPED_TRACE(c.title);
        // One machine per case; it is destroyed at the end of each pass before the next load.
        testing::TitleImageMachine machine(testing::readTitleImage(FLASH_SAMPLES_BIN), {.title = c.title});
        ASSERT_EQ(machine.status(), 0);
        TitleHookState& hooks = machine.system().titleHooks;
        hooks.*c.field = c.saved;
        // The buffer is sized by quicksave::boundFor. SaveData returns the bytes it wrote, so the
        // resize trims the buffer, and an empty result means the save failed.
        std::vector<uint8_t> save(quicksave::boundFor(machine.system()));
        save.resize(g_kmrdEmu.SaveData(1, save.data(), uint32_t(save.size()), 0));
        ASSERT_FALSE(save.empty());
        // The field is cleared after saving, so only the load can bring the saved value back.
        hooks.*c.field = 0;
        // The load must consume the whole save, which means it returns exactly its size.
        ASSERT_EQ(g_kmrdEmu.LoadData(1, save.data(), uint32_t(save.size()), 0, nullptr), save.size());
        // Before any hook call, the hook state's first counter slot already reads the saved value.
        EXPECT_EQ(lqphoto::titleHookState().counter[0].load(), c.saved);
        // One hook call counts the restored value down through the slot, into the record field.
        g_kmrdEmu.ApplyFlashingFilter();
        EXPECT_EQ(hooks.*c.field, c.after);
    }
}

}  // namespace
}  // namespace KMRD
