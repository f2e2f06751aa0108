#pragma once
// Test support of the input-lag programs: LEDs that record their switches as entries of a frame's log
// ("LED 0 on"), beside whatever else the test logs there (presents), and the log written as one line.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/lagprobe/BoardLeds.h"

namespace zund::diag::testing {

class RecordingLeds final : public BoardLeds {
public:
    // `note` may add to an entry what the test wants to know at that moment.
    explicit RecordingLeds(std::vector<std::string>& entries,
                           std::function<std::string(int32_t index, bool on)> note = {})
        : entries_(entries), note_(std::move(note)) {}

    void SwitchLED(int32_t index, bool on) override {
        std::string entry = "LED " + std::to_string(index) + (on ? " on" : " off");
        if (note_) entry += note_(index, on);
        entries_.push_back(std::move(entry));
    }

private:
    std::vector<std::string>& entries_;
    std::function<std::string(int32_t, bool)> note_;
};

// "N: entry, entry..."
inline std::string frameLine(int frame, const std::vector<std::string>& entries) {
    std::string line = std::to_string(frame) + ":";
    for (const std::string& entry : entries) line += (line.back() == ':' ? " " : ", ") + entry;
    return line;
}

} // namespace zund::diag::testing
