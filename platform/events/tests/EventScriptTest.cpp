/*
 * Checks the script parser in two ways. Valid scripts are played through the ScriptedRun fixture's
 * polling loop, and the watcher's lines are compared frame by frame. Malformed scripts go straight
 * to parseEventScript, which must return the exact refusal text and no steps. The first table
 * needs SDL and so uses the fixture. The second never starts SDL, so it is a plain TEST.
 */
#include <gtest/gtest.h>

#include "platform/events/tests/ScriptedRun.h"

namespace zund::platform::events_test {
namespace {

using ScriptLines = ScriptedRun;

// Each script runs in a polling loop; a step's events arrive in the first frame whose clock has passed
// it: frame f ends with the clock at (f + 1) x 16,667 us, so @0 is seen in frame 0, 20 ms in frame 2, 40 ms
// and 50 ms in frame 3.
TEST_F(ScriptLines, WhatTheProgramSees) {
    // Each entry in seen is a line pollFrames returns, "frame N: what", in the order the program
    // polls them. A case lists only the lines the watcher describes.
    struct Case {
        const char* script;
        std::vector<std::string> seen;
    };
    // Pad numbers 1 to 4 get a default name ending in controller and the number, unless a quoted
    // name follows. Keys are given by name and reach the program as SDL keycodes, printed in hex.
    const Case cases[] = {
        {"@0 plug 1", {"frame 0: added \"Morvane Tamselcon - controller1\""}},
        {"@0 plug 4", {"frame 0: added \"Morvane Tamselcon - controller4\""}},
        {"@0 plug 2 \"Other pad\"", {"frame 0: added \"Other pad\""}},
        {"@0 plug 1\n+20 press 1 dpup\n+20 release 1 dpup",
         {"frame 0: added \"Morvane Tamselcon - controller1\"", "frame 2: button down dpup (1)",
          "frame 3: button up dpup (0)"}},
        // Presses applied together reach the program in SDL's button order.
        {"@0 plug 3\n+20 press 3 start\n+0 press 3 back",
         {"frame 0: added \"Morvane Tamselcon - controller3\"", "frame 2: button down back (1)",
          "frame 2: button down start (1)"}},
        {"@0 plug 1\n+20 unplug 1",
         {"frame 0: added \"Morvane Tamselcon - controller1\"", "frame 2: removed"}},
        {"@0 key down Power\n+0 key up Power",
         {"frame 0: key down 0x40000066", "frame 0: key up 0x40000066"}},
        {"@0 key down VolumeUp", {"frame 0: key down 0x40000080"}},
        {"@0 key down Escape\n@0 key down Return\n@0 key down a",
         {"frame 0: key down 0x0000001b", "frame 0: key down 0x0000000d", "frame 0: key down 0x00000061"}},
        {"# blank and comment lines are skipped\n\n@50 quit", {"frame 3: quit"}},
        // A file that exists holds nothing up.
        {"@0 await /dev/null\n@20 quit", {"frame 2: quit"}},
    };
    // Each start stops the previous run and starts SDL again, so no pad plugged in one case is
    // still plugged in the next.
    for (const Case& c : cases) {
        start(c.script);
        // Ten frames put the clock past the latest step here, 50 ms, which is seen in frame 3.
        // pollFrames stops earlier at a quit event or when the source reports the script ended.
        EXPECT_EQ(pollFrames(10), c.seen) << c.script;
    }
}

TEST(ScriptRefusals, LineNumberAndReason) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Each error gives the line number, the reason and the whole offending line in quotes. Pads
    // must be 1 to 4 and plugged before press or release. A pad may not be plugged twice, times
    // may not go back, and numbers must be whole and not negative.
    const Case cases[] = {
        {"@0 jump", "line 1: unknown action \"jump\": \"@0 jump\""},
        {"# comment\n\n@0 plug 1\n@5 press 1 dpupp",
         "line 4: unknown button \"dpupp\": \"@5 press 1 dpupp\""},
        {"@0 key down Powr", "line 1: unknown key \"Powr\": \"@0 key down Powr\""},
        {"@0 key sideways a", "line 1: expected down or up, not \"sideways\": \"@0 key sideways a\""},
        {"@0 plug 5", "line 1: pad 5 outside 1-4: \"@0 plug 5\""},
        {"@0 plug 0", "line 1: pad 0 outside 1-4: \"@0 plug 0\""},
        {"@0 plug 1\n@0 press 2 a", "line 2: pad 2 not plugged: \"@0 press 2 a\""},
        {"@0 plug 1\n@9 unplug 1\n@10 release 1 a", "line 3: pad 1 not plugged: \"@10 release 1 a\""},
        {"@0 plug 1\n@0 plug 1", "line 2: pad 1 already plugged: \"@0 plug 1\""},
        {"@100 quit\n@50 quit", "line 2: time goes back from 100 ms to 50 ms: \"@50 quit\""},
        {"@1x quit", "line 1: bad number \"@1x\": \"@1x quit\""},
        {"@-5 quit", "line 1: bad number \"@-5\": \"@-5 quit\""},
        {"@0 plug one", "line 1: bad number \"one\": \"@0 plug one\""},
        {"10 quit", "line 1: expected a time (@ms or +ms): \"10 quit\""},
        {"@0", "line 1: missing action: \"@0\""},
        {"@0 plug 1 Pad", "line 1: the name needs double quotes around it: Pad: \"@0 plug 1 Pad\""},
        {"@0 plug 1 \"Pad", "line 1: the name needs double quotes around it: \"Pad: \"@0 plug 1 \"Pad\""},
        {"@0 quit now", "line 1: unexpected \"now\": \"@0 quit now\""},
        {"@0 capture", "line 1: missing file: \"@0 capture\""},
        {"@0 await", "line 1: missing file: \"@0 await\""},
    };
    for (const Case& c : cases) {
        const EventScript script = parseEventScript(c.script);
        EXPECT_EQ(script.error, c.error) << c.script;
        // A refused script has no steps at all, even when the lines before the bad one were valid,
        // as in the pad cases.
        EXPECT_TRUE(script.steps.empty()) << c.script;
    }
}

} // namespace
} // namespace zund::platform::events_test
