#pragma once
// The factory controller key test: run after run, a pad plugged in, its keys pressed one by one, the pad
// unplugged, then the result screen, until the operator ends the program from the second pad. KeyCheck
// judges; this half waits for SDL's events and the one timer, draws, and keeps the counter file.
#include <SDL.h>
#include <cstdint>

#include "factory/common/ControllerSlots.h"
#include "factory/common/DeadlineWait.h"
#include "factory/common/FactoryWindow.h"
#include "factory/controller-keytest/CounterFile.h"
#include "factory/controller-keytest/KeyCheck.h"

namespace zund::platform {
class EventSource;
}

namespace zund::factory {

class KeyTestProgram final : private KeyCheckHost {
public:
    KeyTestProgram(const KeyTestBuild& build, platform::EventSource& events);

    // Runs until the operator's gesture (status 0), Escape or quit while the pad is to be unplugged
    // (status 0, that run not counted), or a window that cannot be made (status 1).
    int main();

private:
    enum class StepOutcome : uint8_t { passed, failed, ended };

    void armTimer(KeyTimer timer) override;
    void cancelTimer() override;
    void showPrompt(Prompt prompt, int key, bool seen) override;

    int run();
    StepOutcome waitForStep(bool quitEndsStep);
    bool handlePadEvent(const SDL_Event& event);
    void showResult(int code);
    bool resultScreenEvent(const SDL_Event& event, int code, bool& removed);
    bool testGestures();

    const KeyTestBuild& build_;
    platform::EventSource& events_;
    FactoryWindow window_;
    ControllerSlots slots_;
    KeyCheck check_;
    CounterFile counterFile_;
    DeadlineWait wait_;
    KeyTimer timer_ = KeyTimer::none;  // the kind of timer running while wait_ is armed
    bool keepRunning_ = true;
    int exitStatus_ = 0;
    int32_t exitGestures_ = 0;
    int32_t clearGestures_ = 0;
    int64_t lastGesture_ = 0;
};

} // namespace zund::factory
