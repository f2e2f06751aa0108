#pragma once
// The common part of the raw input-lag probes (lagprobe-gl, lagprobe-fb): no window, no text, no result
// line. SDL serves only for the pads. Every frame starts with both LEDs dark; a press of A, B, X or Y
// lights LED 0 as it is taken and makes the frame white, and LED 1 lights once that frame has been handed
// to the display. START, any button after Y, or a quit event ends the program with status 0. What shows a
// frame (a GL clear and swap, or a framebuffer page) is the program's presenter.
#include <SDL.h>
#include <cstdint>
#include <unordered_map>

#include "diagnostics/lagprobe/BoardLeds.h"

namespace zund::platform {
class EventSource;
}

namespace zund::diag {

class LagFramePresenter {
public:
    virtual ~LagFramePresenter() = default;
    // Hands one frame to the display: white after a press, black otherwise.
    virtual void present(bool white) = 0;
    // After LED 1: the GL probe waits here until the GPU has finished.
    virtual void finish() {}
};

class RawLagProbe {
public:
    RawLagProbe(platform::EventSource& events, BoardLeds& leds);
    ~RawLagProbe();
    RawLagProbe(const RawLagProbe&) = delete;
    RawLagProbe& operator=(const RawLagProbe&) = delete;

    // Pad events without a focused window, then SDL's video and game controllers (a failure shows later
    // as no pads).
    void startSdl();
    // Every game controller present, under its joystick's instance id.
    void openPresentPads();
    // One frame: LEDs off, every pending event, the frame shown. False when the events ended the program
    // (the controllers are closed by then).
    bool frame(LagFramePresenter& presenter);
    // Frames until the events end it; the exit status.
    int run(LagFramePresenter& presenter);

    const std::unordered_map<int32_t, SDL_GameController*>& controllers() const { return controllers_; }

private:
    void open(int32_t deviceIndex);
    void closeControllers();

    platform::EventSource& events_;
    BoardLeds& leds_;
    std::unordered_map<int32_t, SDL_GameController*> controllers_;
};

} // namespace zund::diag
