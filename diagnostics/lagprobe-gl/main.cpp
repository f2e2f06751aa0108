// lagprobe-gl: the raw input-lag probe over EGL on the framebuffer. No arguments, no window, no result
// line; exit status 0 when a button other than A, B, X and Y or a quit event ends it, 255 when the EGL
// set-up fails.
#include "diagnostics/lagprobe-gl/EglPresenter.h"
#include "diagnostics/lagprobe/BoardLeds.h"
#include "diagnostics/lagprobe/RawLagProbe.h"
#include "platform/events/EventSource.h"

int main() {
    zund::platform::EventSource& events = zund::platform::eventSource();
    zund::diag::TriggerFileLeds leds;
    zund::diag::RawLagProbe probe(events, leds);
    probe.startSdl();
    zund::diag::EglPresenter presenter(events);
    if (!presenter.setUp()) return -1;
    probe.openPresentPads();
    return probe.run(presenter);
}
