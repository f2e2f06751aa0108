// The transition table and the return code handed to the menu.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <utility>

#include "mcp/StateMachine.h"

namespace zund::tamsel {
namespace {

// The machine as drawn: (state, result) -> next state.
const std::map<std::pair<int, int>, int> kDrawn{
    {{0, 1}, 2},    {{2, 0}, 4},    {{2, 1}, 8},    {{3, 1}, 1},   {{4, 1}, 1},   {{5, 1}, 3},
    {{6, 1}, 13},   {{6, 5}, 3},    {{7, 1}, 13},   {{8, 0}, 5},   {{8, 2}, 13},  {{8, 3}, 9},
    {{9, 0}, 5},    {{9, 2}, 13},   {{9, 3}, 10},   {{10, 0}, 5},  {{10, 3}, 11}, {{10, 4}, 13},
    {{11, 0}, 5},   {{11, 1}, 12},  {{12, 0}, 5},   {{12, 1}, 3},  {{13, 0}, 5},  {{13, 1}, 14},
    {{14, 0}, 6},   {{14, 1}, 15},  {{14, 5}, 16},  {{15, 0}, 6},  {{15, 8}, 18}, {{15, 9}, 19},
    {{15, 10}, 20}, {{15, 11}, 17}, {{15, 12}, 11}, {{16, 0}, 5},  {{16, 1}, 3},  {{17, 0}, 5},
    {{17, 1}, 3},   {{18, 0}, 7},   {{18, 1}, 21},  {{19, 0}, 7},  {{19, 1}, 21}, {{20, 0}, 7},
    {{20, 1}, 21},  {{21, 0}, 7},   {{21, 5}, 23},  {{21, 7}, 13}, {{21, 6}, 22}, {{22, 0}, 7},
    {{22, 1}, 13},  {{23, 0}, 5},   {{23, 1}, 3},
};

// emplace returns false for a pair already stored, so any duplicated (state, result) pair fails
// the check before the maps are compared.
TEST(McpStateMachine, TableHoldsTheFiftyOneTriplesOnce) {
    EXPECT_EQ(transitionTable().size(), 51u);
    std::map<std::pair<int, int>, int> stored;
    for (const Transition& transition : transitionTable()) {
        EXPECT_TRUE(stored.emplace(std::pair{transition.state, transition.result}, transition.next).second)
            << "pair (" << transition.state << ", " << transition.result << ") twice";
    }
    EXPECT_EQ(stored, kDrawn);
}

TEST(McpStateMachine, EveryPairGivesItsNextStateAndAnyOtherTheErrorScreen) {
    // The sweep runs one step past each edge, over states -1 to 25 and results -1 to 14. Every
    // pair not drawn, including those out of range, must lead to state 5.
    for (int state = -1; state <= 25; ++state) {
        for (int result = -1; result <= 14; ++result) {
            const auto drawn = kDrawn.find({state, result});
            const int expected = drawn != kDrawn.end() ? drawn->second : 5;
            EXPECT_EQ(nextState(state, result), expected) << "state " << state << ", result " << result;
        }
    }
}

// Builds a wait status with the exit code in bits 8 to 15, the encoding the wait macros read as a
// normal exit.
process::Status exited(int code) {
    return process::Status::fromWaitStatus((code & 0xFF) << 8);
}

// A bare signal number in the low bits, with no core flag, reads as termination by that signal.
process::Status killedBy(int signal) {
    return process::Status::fromWaitStatus(signal);
}

// Exit codes come back as signed 8-bit values, so 128 gives -128 and 255 gives -1. A listed signal
// gives -(128 + number): for example SIGSEGV, 11, gives -139. The other signals, and a
// default-constructed Status, give -255.
TEST(McpStateMachine, ReturnCodeOfEveryKindOfEnd) {
    struct Case {
        const char* what;
        process::Status status;
        int32_t expected;
    } const cases[] = {
        {"exit 0", exited(0), 0},
        {"exit 1", exited(1), 1},
        {"exit 127", exited(127), 127},
        {"exit 128", exited(128), -128},
        {"exit 255", exited(255), -1},
        {"SIGINT", killedBy(SIGINT), -130},
        {"SIGQUIT", killedBy(SIGQUIT), -131},
        {"SIGILL", killedBy(SIGILL), -132},
        {"SIGABRT", killedBy(SIGABRT), -134},
        {"SIGFPE", killedBy(SIGFPE), -136},
        {"SIGKILL", killedBy(SIGKILL), -137},
        {"SIGSEGV", killedBy(SIGSEGV), -139},
        {"SIGTERM", killedBy(SIGTERM), -143},
        {"SIGTRAP", killedBy(SIGTRAP), -255},
        {"SIGBUS", killedBy(SIGBUS), -255},
        {"SIGPIPE", killedBy(SIGPIPE), -255},
        {"no status", process::Status{}, -255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(returnCodeFor(c.status), c.expected) << c.what;
}

} // namespace
} // namespace zund::tamsel
