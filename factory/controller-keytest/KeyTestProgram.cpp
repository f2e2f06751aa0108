/*
 * Runs the factory key test loop: each run opens the window, waits for the pad to be plugged,
 * walks the build's keys one step at a time and waits for the unplug; then it prints the result,
 * updates the counter file and shows the result screen. KeyTestProgram is the KeyCheckHost of its
 * own check_, so KeyCheck's timer and prompt requests come back here and drive wait_ and window_.
 * timer_ remembers which timer kind a deadline belongs to. Pad events pass through slots_ to
 * check_, whose answer ends or continues a step.
 */
#include "factory/controller-keytest/KeyTestProgram.h"

#include <cstdio>

#include "diagnostics/framework/GestureAttempt.h"
#include "factory/controller-keytest/KeyTestScreens.h"
#include "platform/events/EventSource.h"
#include "platform/paths/DevicePath.h"

namespace zund::factory {
namespace {

constexpr const char* kPassPicture = "/opt/test/share/hallvex/show-result/ok.bmp";
constexpr const char* kFailPicture = "/opt/test/share/hallvex/show-result/ng.bmp";
constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 480;
constexpr int kPlugFailCode = -18;
constexpr int kUnplugFailCode = -19;
// Not a result: the run was ended by the operator before its pad was unplugged.
constexpr int kEndedCode = 1;
// Above this many gestures the result screen ends.
constexpr int32_t kGesturesToAct = 2;

// The console's paths live in fixed 128-byte buffers; a longer one is refused (empty).
std::string keptPath(const char* absolute) {
    char path[128];
    return platform::devicePath(path, absolute) ? path : "";
}

} // namespace

KeyTestProgram::KeyTestProgram(const KeyTestBuild& build, platform::EventSource& events)
    : build_(build),
      events_(events),
      window_(events),
      check_(*this),
      counterFile_(keptPath(build.counterFile)),
      wait_(events) {}

int KeyTestProgram::main() {
    // keepRunning_ is cleared only on the result screen (a gesture or a failed wait), so the loop
    // ends only there or through the early returns below.
    while (keepRunning_) {
        counterFile_.read();
        const int code = run();
        // An ended run (a failed wait, or Escape or quit during the unplug step) leaves the
        // counter file unwritten and prints no result line; exitStatus_ carries the status.
        if (code == kEndedCode) return exitStatus_;
        counterFile_.write();
        // The result lines go to standard output; a failed b key, for example, prints
        // controller===-13 and then that key's failure message.
        std::printf("controller===%d\n", code);
        if (code != kPassCode) std::printf("msg====%s\n", resultMessage(code));
        // Every further run would fail the same way at once.
        if (code == kInitFailedCode) return 1;
        showResult(code);
    }
    return 0;
}

// One pad from plug to unplug; the counters count it unless the operator ended it.
int KeyTestProgram::run() {
    // Each run starts from a clear key state, forgotten pad slots, no running timer and zeroed
    // gesture counts, so nothing of the last run or result screen carries over.
    check_.reset();
    slots_.forget();
    wait_.cancel();
    exitGestures_ = 0;
    clearGestures_ = 0;
    const WindowRequest request{"   HALLVEX", kTextAreaWidth, kTextAreaHeight, stderr,
                                "error:failed initializing SDL - %s\n"};
    // Either half failing closes what was opened and yields kInitFailedCode, which makes main
    // return 1.
    if (!window_.open(request) || !window_.openText()) {
        window_.close();
        return kInitFailedCode;
    }
    Counters& counters = counterFile_.counters;
    int code = kPassCode;
    // The plug step is given the build's first key; every step before the unplug passes false, so
    // Escape and quit are ignored there.
    check_.startPlugStep(build_.keys.front());
    StepOutcome outcome = waitForStep(false);
    if (outcome == StepOutcome::failed) code = kPlugFailCode;
    // The loop stops at the first step that does not pass; a failure records failCode of that key,
    // e.g. key 11 gives -13, and no later key or the unplug step runs.
    for (std::size_t i = 0; outcome == StepOutcome::passed && i < build_.keys.size(); ++i) {
        const int key = build_.keys[i];
        const StepEnd end = check_.startKeyStep(key);
        // startKeyStep can end the step at once from the pad's present state; only an open step
        // waits for events.
        outcome = end == StepEnd::open ? waitForStep(false)
                  : end == StepEnd::passed ? StepOutcome::passed
                                           : StepOutcome::failed;
        if (outcome == StepOutcome::failed) code = failCode(key);
    }
    if (outcome == StepOutcome::passed) {
        check_.startUnplugStep();
        outcome = waitForStep(true);
        if (outcome == StepOutcome::failed) code = kUnplugFailCode;
    }
    window_.close();
    // An ended run is not counted; every other run, pass or fail, adds one pad to the counters.
    if (outcome == StepOutcome::ended) return kEndedCode;
    counters.countPad(code == kPassCode);
    return code;
}

// Events and timer expiries until the step ends. Only the pads' events count as the step's events (each
// cancels the timer); `quitEndsStep`: a quit event or Escape ends the program.
KeyTestProgram::StepOutcome KeyTestProgram::waitForStep(bool quitEndsStep) {
    for (;;) {
        SDL_Event event;
        StepEnd end = StepEnd::open;
        switch (wait_.next(event)) {
        case DeadlineWait::Next::failed:
            std::fprintf(stderr, "error: waiting for events failed - %s\n", SDL_GetError());
            exitStatus_ = 1;
            return StepOutcome::ended;
        case DeadlineWait::Next::deadline:
            // timer_ holds the kind last armed, so KeyCheck learns whether the step timeout, the
            // hold or the retry expired.
            end = check_.timerExpired(timer_);
            break;
        case DeadlineWait::Next::event:
            if (quitEndsStep && (event.type == SDL_QUIT ||
                                 (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))) {
                exitStatus_ = 0;
                return StepOutcome::ended;
            }
            // Events that are not the pads' skip afterEvent, so they neither re-evaluate the step
            // nor cancel the running timer.
            if (!handlePadEvent(event)) continue;
            end = check_.afterEvent();
            break;
        }
        if (end != StepEnd::open) return end == StepEnd::passed ? StepOutcome::passed : StepOutcome::failed;
    }
}

void KeyTestProgram::armTimer(KeyTimer timer) {
    // The kind is stored before arming so that the deadline can be reported with it.
    timer_ = timer;
    wait_.arm(timerMilliseconds(timer));
}

void KeyTestProgram::cancelTimer() { wait_.cancel(); }

void KeyTestProgram::showPrompt(Prompt prompt, int key, bool seen) {
    // Each prompt redraws the whole test screen, counters included, with no left offset.
    window_.beginScreen(0);
    drawTestScreen(window_.text(), build_, counterFile_.counters, prompt, key, seen);
    window_.present();
}

// Pads coming and going and their buttons; false for every other event.
bool KeyTestProgram::handlePadEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        const int slot = slots_.add(event.cdevice.which).slot;
        // A negative slot means slots_ did not take the pad; the event then does not count as the
        // step's event and check_ is not told.
        if (slot < 0) return false;
        check_.controllerAdded(slot);
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        const int slot = slots_.remove(event.cdevice.which);
        if (slot < 0) return false;
        check_.controllerRemoved(slot);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const int slot = slots_.slotOf(event.cbutton.which);
        if (slot < 0) return false;
        if (event.type == SDL_CONTROLLERBUTTONDOWN) {
            check_.buttonDown(slot, event.cbutton.button, slots_.heldButtons(slot));
        } else {
            check_.buttonUp(slot, event.cbutton.button, slots_.heldButtons(slot));
        }
        return true;
    }
    default:
        return false;
    }
}

// The pass or fail picture with the counters, until the next pad is plugged in (after a failure, once the
// failed pad was unplugged) or a gesture of the second pad ends the program.
void KeyTestProgram::showResult(int code) {
    std::printf("start show result...\n");
    slots_.forget();
    const WindowRequest request{" Hallvex", 0, 0, stdout, "error: failed SDL_Init - %s\n"};
    SDL_Texture* picture = nullptr;
    const bool opened = window_.open(request);
    if (opened) {
        SDL_Surface* surface = SDL_LoadBMP(keptPath(code == kPassCode ? kPassPicture : kFailPicture).c_str());
        if (surface != nullptr) {
            picture = SDL_CreateTextureFromSurface(window_.renderer(), surface);
            SDL_FreeSurface(surface);
        }
        if (picture == nullptr) std::printf("error: failed creating the surface format %s\n", SDL_GetError());
    }
    // Without the picture or the text the screen is skipped, and main starts the next run at once.
    if (picture == nullptr || !window_.openText()) {
        if (picture != nullptr) SDL_DestroyTexture(picture);
        window_.close();
        return;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(window_.window(), &width, &height);
    std::printf("win_w is :%d\nwin_h is :%d\n", width, height);
    // Text starts at the picture's left edge; the 800x480 picture is centred, e.g. in a 1280x720
    // window its top left is at (240, 120).
    window_.beginScreen(width / 2 - kPictureWidth / 2);
    const SDL_Rect where{width / 2 - kPictureWidth / 2, height / 2 - kPictureHeight / 2, kPictureWidth, kPictureHeight};
    SDL_RenderCopy(window_.renderer(), picture, nullptr, &where);
    drawResultText(window_.text(), build_, counterFile_.counters, code, check_.ngList());
    window_.present();
    std::printf("renderpresent\n");

    bool removed = false;
    for (;;) {
        SDL_Event event;
        // A zero from wait means failure; keepRunning_ set to false makes main leave its loop
        // after this screen.
        if (events_.wait(&event) == 0) {
            std::fprintf(stderr, "error: waiting for events failed - %s\n", SDL_GetError());
            keepRunning_ = false;
            exitStatus_ = 1;
            break;
        }
        // The gestures are checked after every event of any type, from the second pad's held
        // buttons.
        if (resultScreenEvent(event, code, removed) || testGestures()) break;
    }
    SDL_DestroyTexture(picture);
    window_.close();
}

// True when the next pad ends the screen.
bool KeyTestProgram::resultScreenEvent(const SDL_Event& event, int code, bool& removed) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        const int slot = slots_.add(event.cdevice.which).slot;
        if (slot >= 0) check_.controllerAdded(slot);
        std::printf("b_removeb_remove =%d,resultresult=%d,machine_idmachine_id=%d\n", removed ? 1 : 0,
                    code != kPassCode ? 1 : 0, build_.machine_id);
        // After a pass any plug ends the screen; after a failure a plug counts only once an unplug
        // was seen. Only the first pad's plug entry is tested.
        if ((code == kPassCode || removed) && check_.checks()[kPlug] == 1) {
            check_.clearChecks();
            return true;
        }
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        const int slot = slots_.remove(event.cdevice.which);
        if (slot >= 0) check_.controllerRemoved(slot);
        if (check_.checks()[kUnplug] == 1) {
            // With the plug entry cleared, the test above passes only once a later add sets it
            // again.
            check_.clearCheck(kPlug);
            removed = true;
        }
    }
    return false;
}

// The second pad's Select+Start ends the program; its Left+B clears the counters first. True when either
// ends the screen.
bool KeyTestProgram::testGestures() {
    // Both gestures share lastGesture_ and are counted with the same timestamp.
    const int64_t now = events_.nowMicroseconds();
    if (slots_.held(1, SDL_CONTROLLER_BUTTON_BACK) && slots_.held(1, SDL_CONTROLLER_BUTTON_START)) {
        diag::countGestureAttempt(exitGestures_, lastGesture_, now);
        if (exitGestures_ > kGesturesToAct) {
            std::fputs("warning: eventually triggered early exit\n", stderr);
            keepRunning_ = false;
            return true;
        }
    }
    if (slots_.held(1, SDL_CONTROLLER_BUTTON_DPAD_LEFT) && slots_.held(1, SDL_CONTROLLER_BUTTON_B)) {
        diag::countGestureAttempt(clearGestures_, lastGesture_, now);
        if (clearGestures_ > kGesturesToAct) {
            std::fputs("warning: clear controller-log \n", stderr);
            // The counters are zeroed and written before ending, so the cleared file outlasts the
            // program.
            counterFile_.counters = {};
            counterFile_.write();
            keepRunning_ = false;
            return true;
        }
    }
    return false;
}

} // namespace zund::factory
