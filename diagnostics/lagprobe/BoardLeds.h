#pragma once
// The board's two LEDs, switched through their Linux LED-class trigger files. The input-lag programs light
// them at the moments an instrument must see (a press taken, its frame handed over) and darken them again;
// tests put a recorder in place of the files to see the calls in order with the presented frames.
#include <cstdint>
#include <string_view>

namespace zund::diag {

// The trigger files of the LEDs "led1" (index 0) and "led2" (index 1).
inline constexpr const char* led_fn[2] = {"/sys/class/leds/led1/trigger", "/sys/class/leds/led2/trigger"};
// The text for off (index 0) and on (index 1); written without a terminator.
inline constexpr std::string_view led_state[2] = {"none\n", "default-on\n"};

class BoardLeds {
public:
    virtual ~BoardLeds() = default;
    // LED 0 or 1; any other index does nothing.
    virtual void SwitchLED(int32_t index, bool on) = 0;
};

// The trigger files (under TAMSEL_ROOT off the console): each switch opens the file write-only and
// synchronous without creating it, writes the text in one call and closes it. An open that fails logs
// "error: failed opening <path>" and the caller goes on: a missing LED must not stop a lag test.
class TriggerFileLeds final : public BoardLeds {
public:
    void SwitchLED(int32_t index, bool on) override;
};

} // namespace zund::diag
