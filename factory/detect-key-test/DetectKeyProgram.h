#pragma once
// The detect-key test: both pads' keys counted and listed until a quit event, Escape or the Select+Start
// gesture. DetectKeyScan judges; this half waits for SDL's events and the 100 ms timer and draws.
#include <cstdint>

#include "factory/common/ControllerSlots.h"
#include "factory/common/DeadlineWait.h"
#include "factory/common/FactoryWindow.h"
#include "factory/detect-key-test/DetectKeyScreen.h"

namespace zund::platform {
class EventSource;
}

namespace zund::factory {

class DetectKeyProgram final : private DetectKeyHost {
public:
    explicit DetectKeyProgram(platform::EventSource& events);

    // 0 when stopped, 255 when the window cannot be made.
    int main();

private:
    void armTimer() override { wait_.arm(kDirectionWaitMilliseconds); }
    void cancelTimer() override { wait_.cancel(); }
    void nameEntered(int pad) override;

    void draw(HistoryLines history);
    // False when the event stops the program.
    bool handle(const SDL_Event& event);
    bool earlyExit();

    platform::EventSource& events_;
    FactoryWindow window_;
    ControllerSlots slots_;
    DeadlineWait wait_;
    DetectKeyScan scan_;
    int32_t exitGestures_ = 0;
    int64_t lastGesture_ = 0;
};

} // namespace zund::factory
