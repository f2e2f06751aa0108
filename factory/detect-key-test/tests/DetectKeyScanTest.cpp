// The key scan without SDL: timed button states of the two pads on a test clock, and what was counted and
// entered into the histories, when.
#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "factory/detect-key-test/DetectKeyScan.h"

namespace zund::factory {
namespace {

// The same one-bit-per-SDL-button masks that DetectKeyScan builds.
constexpr uint32_t kUpButton = 1u << SDL_CONTROLLER_BUTTON_DPAD_UP;
constexpr uint32_t kDownButton = 1u << SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr uint32_t kLeftButton = 1u << SDL_CONTROLLER_BUTTON_DPAD_LEFT;
constexpr uint32_t kRightButton = 1u << SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
constexpr uint32_t kAButton = 1u << SDL_CONTROLLER_BUTTON_A;

// The pad's buttons held from `at` on (ms); each is one button event.
struct PadState {
    int64_t at;
    int pad;
    uint32_t held;
};

// A name as the host saw it entered: time in ms, pad and history text.
struct Entered {
    int64_t at;
    int pad;
    std::string name;
    bool operator==(const Entered&) const = default;
};
// Lets gtest print mismatched entries readably.
std::ostream& operator<<(std::ostream& out, const Entered& e) {
    return out << "{" << e.at << ", pad " << e.pad << ", \"" << e.name << "\"}";
}

// A fake host on a test clock in ms: arming sets a deadline 100 ms ahead, and advance fires it
// once that time is reached.
class ScanRig final : public DetectKeyHost {
public:
    void armTimer() override {
        armed = true;
        deadline = now + kDirectionWaitMilliseconds;
    }
    void cancelTimer() override { armed = false; }
    void nameEntered(int pad) override {
        // Drawn before the count includes the name: the last shown entry is the new one.
        entered.push_back({now, pad, scan.historyEntry(pad, scan.shownEntries(pad) - 1)});
    }
    void advance(int64_t to) {
        // Fires each due deadline in turn, moving now to it first so that names entered by
        // timerExpired carry the expiry time; armed is cleared before the call so that a rearm
        // made inside it survives.
        while (armed && deadline <= to) {
            now = deadline;
            armed = false;
            scan.timerExpired();
        }
        now = to;
    }

    DetectKeyScan scan{*this};
    bool armed = false;
    int64_t deadline = 0;
    int64_t now = 0;
    std::vector<Entered> entered;
};

struct Seen {
    int pad;
    int key;
    int count;
};

// One scripted run: the states are fed in order, the clock is then advanced to until, and the
// expected names, confirmed directions, spot-checked seen counts and final latches are compared.
struct Case {
    const char* name;
    std::vector<PadState> states;
    int64_t until;
    std::vector<Entered> entered;
    int confirmed[2][4];  // U, D, L, R per pad
    std::vector<Seen> seen;
    bool latches[4];
};

// Twenty-one buttons pressed and released 100 ms apart on the first pad.
std::vector<PadState> twentyOnePresses() {
    std::vector<PadState> states;
    const SDL_GameControllerButton buttons[] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
                                                SDL_CONTROLLER_BUTTON_X};
    // 21 presses of a, b and x in turn, each held 50 ms, which is one more than the history holds;
    // a and x are each seen 7 times.
    for (int i = 0; i < 21; ++i) {
        states.push_back({i * 100, 0, 1u << buttons[i % 3]});
        states.push_back({i * 100 + 50, 0, 0});
    }
    return states;
}
std::vector<Entered> twentyOneNames() {
    std::vector<Entered> names;
    for (int i = 0; i < 21; ++i) names.push_back({i * 100, 0, i % 3 == 0 ? "a  " : i % 3 == 1 ? "b  " : "x  "});
    return names;
}

TEST(DetectKeyScan, TimedButtonStates) {
    // Example, first case: up at 0 arms the timer for 100; up+left at 50 counts UL and cancels it,
    // so up is never confirmed and only UL's latch clears on release.
    const Case cases[] = {
        {"up, then left 50 ms later, released together",
         {{0, 0, kUpButton}, {50, 0, kUpButton | kLeftButton}, {100, 0, 0}, {100, 0, 0}}, 500,
         {{50, 0, "UL "}}, {}, {{0, 0, 1}, {0, 4, 1}}, {false, false, false, false}},
        {"up alone for 150 ms", {{0, 0, kUpButton}, {150, 0, 0}}, 500, {{100, 0, "U  "}}, {{1, 0, 0, 0}},
         {{0, 4, 1}}, {}},
        {"up+left held, then left released", {{0, 0, kUpButton | kLeftButton}, {500, 0, kUpButton}}, 800,
         {{0, 0, "UL "}, {600, 0, "U  "}}, {{1, 0, 0, 0}}, {{0, 0, 1}, {0, 4, 0}}, {true, false, false, false}},
        {"down and right in one event", {{0, 0, kDownButton | kRightButton}, {200, 0, 0}}, 500, {{0, 0, "DR "}},
         {}, {{0, 3, 1}, {0, 5, 0}, {0, 7, 0}}, {}},
        {"a button with a diagonal in one scan", {{0, 0, kAButton | kUpButton | kLeftButton}}, 500,
         {{0, 0, "UL "}, {0, 0, "a  "}}, {}, {{0, 0, 1}, {0, 8, 1}}, {true, false, false, false}},
        // The second pad releases its up+left while the first still holds up: the shared latch stays.
        {"a diagonal of the second pad while the first holds up",
         {{0, 0, kUpButton}, {200, 1, kUpButton | kLeftButton}, {300, 1, 0}}, 350,
         {{100, 0, "U  "}, {200, 1, "UL "}}, {{1, 0, 0, 0}}, {{1, 0, 1}}, {true, false, false, false}},
        {"then the first releases up",
         {{0, 0, kUpButton}, {200, 1, kUpButton | kLeftButton}, {300, 1, 0}, {400, 0, 0}}, 600,
         {{100, 0, "U  "}, {200, 1, "UL "}}, {{1, 0, 0, 0}}, {}, {false, false, false, false}},
        {"twenty-one names", twentyOnePresses(), 3000, twentyOneNames(), {}, {{0, 8, 7}, {0, 10, 7}}, {}},
        {"the second pad's keys", {{0, 1, kAButton}, {50, 1, 0}, {100, 1, kUpButton}, {250, 1, 0}}, 500,
         {{0, 1, "a  "}, {200, 1, "U  "}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 8, 1}, {0, 8, 0}, {0, 4, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanRig rig;
        for (const PadState& state : c.states) {
            // Timers due by a state's time fire before that state is scanned.
            rig.advance(state.at);
            rig.scan.scan(state.pad, state.held);
        }
        rig.advance(c.until);
        EXPECT_EQ(rig.entered, c.entered);
        for (int pad = 0; pad < 2; ++pad) {
            for (int direction = 0; direction < kDirectionCount; ++direction) {
                EXPECT_EQ(rig.scan.confirmed(pad, Direction(direction)), c.confirmed[pad][direction])
                    << "pad " << pad << " direction " << direction;
            }
            // The history holds the pad's last 20 names, oldest first; the count goes on.
            std::vector<std::string> expected;
            for (const Entered& e : c.entered) {
                if (e.pad == pad) expected.push_back(e.name);
            }
            // The count covers every name entered, although the history keeps only the last 20.
            EXPECT_EQ(rig.scan.historyCount(pad), int(expected.size()));
            if (expected.size() > kHistoryLength) expected.erase(expected.begin(), expected.end() - kHistoryLength);
            std::vector<std::string> history;
            for (int entry = 0; entry < int(expected.size()); ++entry) history.push_back(rig.scan.historyEntry(pad, entry));
            EXPECT_EQ(history, expected) << "pad " << pad;
        }
        for (const Seen& seen : c.seen) {
            EXPECT_EQ(rig.scan.seen(seen.pad, seen.key), seen.count) << "pad " << seen.pad << " key " << seen.key;
        }
        for (int diagonal = 0; diagonal < 4; ++diagonal) {
            EXPECT_EQ(rig.scan.latched(diagonal), c.latches[diagonal]) << "latch " << diagonal;
        }
    }
}

TEST(DetectKeyScan, ATimerWithNothingPendingCountsNothing) {
    ScanRig rig;
    // pending_ starts at -1, so an expiry before any direction was pressed changes nothing.
    rig.scan.timerExpired();
    EXPECT_TRUE(rig.entered.empty());
    for (int direction = 0; direction < kDirectionCount; ++direction) {
        EXPECT_EQ(rig.scan.confirmed(0, Direction(direction)), 0);
    }
}

} // namespace
} // namespace zund::factory
