// The raw probes' frame loop in-process under scripted pads, with recorders in place of the LEDs and of
// the presenter: what each frame switched and showed, in order, how the loop ends, and the pads it keeps.
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "diagnostics/lagprobe/RawLagProbe.h"
#include "diagnostics/lagprobe/tests/RecordingLeds.h"
#include "platform/events/ScriptedEventSource.h"

namespace zund::diag::testing {
namespace {

class RecordingPresenter final : public LagFramePresenter {
public:
    explicit RecordingPresenter(std::vector<std::string>& entries) : entries_(entries) {}
    void present(bool white) override { entries_.push_back(white ? "white frame" : "black frame"); }
    void finish() override { entries_.push_back("finish"); }

private:
    std::vector<std::string>& entries_;
};

struct RawRun {
    // "N: entry, entry..." for each frame N that was not an idle one; "ended" once the loop ended.
    std::vector<std::string> frames;
    std::set<std::string> padsKept;  // names of the controllers held when the run stopped
};

RawRun runRawLagProbe(const std::string& script, int frames) {
    zund::testing::useHeadlessEnvironment();
    std::string error;
    auto source = platform::scriptedEventSource(script, {}, platform::ScriptEnd::report, error);
    EXPECT_NE(source, nullptr) << error;
    RawRun run;
    if (source == nullptr) return run;
    std::vector<std::string> entries;
    RecordingLeds leds(entries);
    RecordingPresenter presenter(entries);
    {
        RawLagProbe probe(*source, leds);
        probe.startSdl();
        probe.openPresentPads();
        const std::vector<std::string> idle = {"LED 0 off", "LED 1 off", "black frame", "finish"};
        for (int frame = 0; frame < frames; ++frame) {
            entries.clear();
            const bool goesOn = probe.frame(presenter);
            if (entries != idle) run.frames.push_back(frameLine(frame, entries));
            if (!goesOn) {
                run.frames.push_back("ended");
                break;
            }
        }
        for (const auto& [id, controller] : probe.controllers()) run.padsKept.insert(SDL_GameControllerName(controller));
    }
    source->beforeSdlQuit();
    SDL_Quit();
    return run;
}

TEST(RawLagProbe, FramesSwitchTheLedsAroundOneWhiteFramePerPressedFrame) {
    const std::string pressed = ": LED 0 off, LED 1 off, LED 0 on, LED 1 off, white frame, LED 1 on, finish";
    const std::string lastFrame = ": LED 0 off, LED 1 off";
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"idle", "", {}},
        {"A, then START", "@0 plug 1\n@100 press 1 a\n@200 press 1 start\n", {"6" + pressed, "12" + lastFrame, "ended"}},
        {"B, X and Y", "@0 plug 1\n@100 press 1 b\n@150 press 1 x\n@200 press 1 y\n",
         {"6" + pressed, "9" + pressed, "12" + pressed}},
        {"two presses in one frame", "@0 plug 1\n@100 press 1 a\n@100 press 1 b\n",
         {"6: LED 0 off, LED 1 off, LED 0 on, LED 1 off, LED 0 on, LED 1 off, white frame, LED 1 on, finish"}},
        // A release is no press.
        {"release of A", "@0 plug 1\n@100 press 1 a\n@150 release 1 a\n", {"6" + pressed}},
        {"BACK ends it", "@0 plug 1\n@100 press 1 back\n", {"6" + lastFrame, "ended"}},
        {"d-pad up ends it", "@0 plug 1\n@100 press 1 dpup\n", {"6" + lastFrame, "ended"}},
        {"a quit event ends it", "@100 quit\n", {"6" + lastFrame, "ended"}},
        {"keys do nothing", "@100 key down Space\n@150 key down Return\n@200 key down Escape\n", {}},
    };
    for (const Case& c : cases) {
        const RawRun run = runRawLagProbe(c.script, 30);
        EXPECT_EQ(run.frames, c.expected) << c.name;
    }
}

TEST(RawLagProbe, PadsAreKeptAndDroppedByInstanceId) {
    struct Case {
        const char* name;
        std::string script;
        std::set<std::string> kept;
    };
    const Case cases[] = {
        {"two plugged", "@0 plug 1 \"first\"\n@100 plug 2 \"second\"\n", {"first", "second"}},
        {"the first unplugged", "@0 plug 1 \"first\"\n@100 plug 2 \"second\"\n@200 unplug 1\n", {"second"}},
        {"replugged", "@0 plug 1 \"first\"\n@100 unplug 1\n@200 plug 1 \"again\"\n", {"again"}},
    };
    for (const Case& c : cases) {
        const RawRun run = runRawLagProbe(c.script, 20);
        EXPECT_EQ(run.padsKept, c.kept) << c.name;
    }
}

// Pads already there when the probe starts are opened at once; SDL announces them again as added, and the
// entry stays one per pad.
TEST(RawLagProbe, PadsPresentAtStartAreOpenedOnce) {
    zund::testing::useHeadlessEnvironment();
    std::string error;
    auto source = platform::scriptedEventSource("@0 plug 1 \"early\"\n", {}, platform::ScriptEnd::report, error);
    ASSERT_NE(source, nullptr) << error;
    std::vector<std::string> entries;
    RecordingLeds leds(entries);
    RecordingPresenter presenter(entries);
    {
        RawLagProbe probe(*source, leds);
        probe.startSdl();
        SDL_Event event;
        source->poll(&event);  // the script's first step plugs the pad; SDL queues its added event
        probe.openPresentPads();
        ASSERT_EQ(probe.controllers().size(), 1u);
        SDL_GameController* opened = probe.controllers().begin()->second;
        for (int frame = 0; frame < 5; ++frame) probe.frame(presenter);
        ASSERT_EQ(probe.controllers().size(), 1u);
        EXPECT_EQ(probe.controllers().begin()->second, opened) << "SDL hands out one handle per pad";
        EXPECT_EQ(SDL_GameControllerGetAttached(opened), SDL_TRUE);
    }
    source->beforeSdlQuit();
    SDL_Quit();
}

} // namespace
} // namespace zund::diag::testing
