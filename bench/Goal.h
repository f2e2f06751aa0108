#pragma once
// A benchmark row's speed goal, as counters that tools/bench-report reads beside the measured figure:
//   "goal_<figure>"      the figure must be at most the goal;
//   "goal_min_<figure>"  the figure must be at least the goal.
// The figure is the row's counter of that name, or for "ns", "us" and "ms" the row's real time per
// iteration in that unit. The figure "time_vs_base" is the row's real time divided by that of the row
// of the same program whose "base_of" counter equals this row's "vs_base" (relative goals such as
// "at most 1.1x the plain loop"); "us_over_base" is the difference of the two times in microseconds
// ("adds at most 5 us"). A goal on "instructions_per_frame" is taken from callgrind by the
// report (tools/frame-profile), not from the timed run. A benchmark without a goal says in its opening
// comment that it is a probe.
#include <benchmark/benchmark.h>

#include <string>

namespace benchgoal {

inline void atMost(benchmark::State& state, const char* figure, double goal) {
    state.counters[std::string("goal_") + figure] = goal;
}

inline void atLeast(benchmark::State& state, const char* figure, double goal) {
    state.counters[std::string("goal_min_") + figure] = goal;
}

// The row others compare their time with (group: any number shared by the rows of one comparison).
inline void base(benchmark::State& state, int group) {
    state.counters["base_of"] = group;
}

// This row's time at most `ratio` times that of the base row of the group.
inline void timeVsBase(benchmark::State& state, int group, double ratio) {
    state.counters["vs_base"] = group;
    state.counters["goal_time_vs_base"] = ratio;
}

// This row's time at most `microseconds` more than that of the base row of the group.
inline void timeOverBase(benchmark::State& state, int group, double microseconds) {
    state.counters["vs_base"] = group;
    state.counters["goal_us_over_base"] = microseconds;
}

// A counter of nanoseconds per item (of the row's CPU time) for `count` items in the whole run.
inline benchmark::Counter nanosecondsEach(double count) {
    return benchmark::Counter(count * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace benchgoal
