/*
 * Plays a parsed script into SDL's own event queue. Due steps go through apply, which sets virtual
 * pad buttons, attaches or detaches virtual controllers, pushes key and quit events, queues
 * captures or waits for a file. poll, wait and waitTimeout then hand the queued events out through
 * SDL_PollEvent, and they are the only calls that move clock_, the time nowMicroseconds reports.
 * Each failure goes through end, which exits the process or marks the source ended.
 */
#include "platform/events/ScriptedEventSource.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace zund::platform {

ScriptedEventSource::ScriptedEventSource(std::vector<ScriptStep> steps, std::string captureFolder,
                                         ScriptEnd end)
    : steps_(std::move(steps)), captureFolder_(std::move(captureFolder)), endMode_(end) {}

// Handles are closed only while SDL's joystick subsystem is up; beforeSdlQuit clears them ahead of
// SDL_Quit.
ScriptedEventSource::~ScriptedEventSource() {
    for (Pad& pad : pads_) {
        if (pad.joystick != nullptr && SDL_WasInit(SDL_INIT_JOYSTICK) != 0) SDL_JoystickClose(pad.joystick);
    }
}

namespace {

// On the console the program's window has the input focus; headless windows never get it, and SDL drops
// pad events of an unfocused program unless told otherwise. SDL_Quit clears hints: set again per start.
void letPadEventsThrough() { SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"); }

} // namespace

// The first event call applies the steps at 0, so they are seen in the first frame.
void ScriptedEventSource::start() {
    // Every event call runs start, so the hint and the steps at time 0 are applied once, by
    // whichever call comes first.
    if (started_) return;
    started_ = true;
    letPadEventsThrough();
    applyDueSteps();
}

// Steps are taken in vector order and the loop stops at the first one not yet due, so they must be
// sorted by time. ended_ is checked again because a step such as a failed plug can end the script.
void ScriptedEventSource::applyDueSteps() {
    while (!ended_ && stepsLeft() && steps_[next_].timeMicroseconds <= clock_) apply(steps_[next_++]);
}

bool ScriptedEventSource::pastTail() const {
    // With the last step at 2,000,000 us, the tail ends once the clock passes 62,000,000 us; an
    // empty script counts from 0.
    const int64_t last = steps_.empty() ? 0 : steps_.back().timeMicroseconds;
    return !stepsLeft() && clock_ > last + kScriptTailMicroseconds;
}

int ScriptedEventSource::poll(SDL_Event* event) {
    if (ended_) return 0;
    start();
    // Queued events are handed out without moving the clock; only a poll that finds the queue
    // empty closes a frame.
    if (SDL_PollEvent(event) != 0) return 1;
    clock_ += kScriptFrameMicroseconds;
    applyDueSteps();
    if (pastTail()) return end("event script ended");
    return 0;
}

int ScriptedEventSource::wait(SDL_Event* event) {
    if (ended_) return 0;
    start();
    while (!ended_) {
        if (SDL_PollEvent(event) != 0) return 1;
        if (stepsLeft()) {
            // The clock jumps to the next step's time but never goes back. The loop then polls
            // again for what that step queued; a step that queues nothing just leads on to the
            // following one.
            clock_ = std::max(clock_, steps_[next_].timeMicroseconds);
            applyDueSteps();
        } else if (!finalQuitGiven_) {
            // Only one SDL_QUIT is given once the steps are used up; an empty queue after it ends
            // the script.
            finalQuitGiven_ = true;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            push(quit);
        } else {
            return end("event script ended");
        }
    }
    return 0;
}

int ScriptedEventSource::waitTimeout(SDL_Event* event, int milliseconds) {
    if (milliseconds < 0) return wait(event);
    if (ended_) return 0;
    start();
    // With the clock at 1,000,000 and a wait of 500 ms, the deadline is 1,500,000. A step at
    // 1,200,000 is applied first and its events are returned; the next call counts a new deadline
    // from 1,200,000.
    const int64_t deadline = clock_ + int64_t(milliseconds) * 1000;
    while (!ended_) {
        if (SDL_PollEvent(event) != 0) return 1;
        if (stepsLeft() && steps_[next_].timeMicroseconds <= deadline) {
            clock_ = std::max(clock_, steps_[next_].timeMicroseconds);
            applyDueSteps();
            continue;
        }
        // No step falls before the deadline, so the whole timeout passes at once and 0 reports
        // that it ran out.
        clock_ = deadline;
        if (pastTail()) return end("event script ended");
        return 0;
    }
    return 0;
}

int64_t ScriptedEventSource::nowMicroseconds() { return kScriptEpochMicroseconds + clock_; }

void ScriptedEventSource::apply(const ScriptStep& step) {
    switch (step.action) {
    case ScriptAction::plug: {
        Pad& pad = pads_[step.pad - 1];
        pad.plugged = true;
        pad.name = step.text;
        pad.heldButtons = 0;
        attach(pad);
        break;
    }
    case ScriptAction::unplug: {
        Pad& pad = pads_[step.pad - 1];
        detach(pad);
        pad.plugged = false;
        break;
    }
    case ScriptAction::press:
    case ScriptAction::release: {
        Pad& pad = pads_[step.pad - 1];
        const bool down = step.action == ScriptAction::press;
        // Button n is bit n, so button 3 sets 0x8. The bit is kept even while no joystick is
        // attached, so attach can press it again later.
        const uint32_t bit = 1u << step.code;
        pad.heldButtons = down ? pad.heldButtons | bit : pad.heldButtons & ~bit;
        if (pad.joystick != nullptr) {
            SDL_JoystickSetVirtualButton(pad.joystick, step.code, down ? SDL_PRESSED : SDL_RELEASED);
        }
        break;
    }
    case ScriptAction::keyDown:
    case ScriptAction::keyUp:
        pushKey(step);
        break;
    case ScriptAction::quit: {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        push(quit);
        break;
    }
    case ScriptAction::capture:
        captures_.push_back(scriptFile(step.text));
        break;
    case ScriptAction::await:
        // This blocks in real time while the virtual clock stays where it is.
        awaitFile(scriptFile(step.text));
        break;
    }
}

std::string ScriptedEventSource::scriptFile(const std::string& name) const {
    // Absolute names stay as they are; relative ones are joined to the capture folder, or left
    // relative to the working directory when the folder is empty.
    return name.front() == '/' || captureFolder_.empty() ? name : captureFolder_ + "/" + name;
}

// Polled: the file comes from another process. The limit only catches a process that never gets there.
void ScriptedEventSource::awaitFile(const std::string& path) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > limit) {
            // In report mode end returns, and ended_ stops the remaining steps.
            end("event script: await: " + path + " did not appear within a minute");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A program without SDL's joystick support sees no pads; they are attached at its next afterSdlInit.
void ScriptedEventSource::attach(Pad& pad) {
    if (pad.joystick != nullptr || SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return;
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = SDL_CONTROLLER_AXIS_MAX;
    // Joystick button n is game-controller button n in the virtual device's mapping.
    description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    description.name = pad.name.c_str();
    // A negative index is a failed attach; the opened handle is what the virtual button calls go
    // through.
    const int index = SDL_JoystickAttachVirtualEx(&description);
    pad.joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
    if (pad.joystick == nullptr) {
        end("event script: cannot plug \"" + pad.name + "\": " + SDL_GetError());
        return;
    }
    // Buttons held across an SDL restart are pressed again, so heldButtons 0b101 presses buttons 0
    // and 2.
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
        if ((pad.heldButtons >> button) & 1) SDL_JoystickSetVirtualButton(pad.joystick, button, SDL_PRESSED);
    }
}

void ScriptedEventSource::detach(Pad& pad) {
    if (pad.joystick == nullptr) return;
    // SDL_JoystickDetachVirtual takes a device index, so the index whose instance ID matches this
    // pad's is looked up first.
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad.joystick);
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id) {
            SDL_JoystickDetachVirtual(index);
            break;
        }
    }
    SDL_JoystickClose(pad.joystick);
    pad.joystick = nullptr;
}

void ScriptedEventSource::afterSdlInit() {
    letPadEventsThrough();
    for (Pad& pad : pads_) {
        if (pad.plugged) attach(pad);
    }
}

// SDL_Quit removes every virtual device; the pads stay plugged in the script.
void ScriptedEventSource::beforeSdlQuit() {
    for (Pad& pad : pads_) {
        if (pad.joystick != nullptr) SDL_JoystickClose(pad.joystick);
        pad.joystick = nullptr;
    }
}

void ScriptedEventSource::pushKey(const ScriptStep& step) {
    SDL_Event key{};
    key.type = step.action == ScriptAction::keyDown ? SDL_KEYDOWN : SDL_KEYUP;
    // The timestamp is SDL's real tick count, not the virtual clock.
    key.key.timestamp = SDL_GetTicks();
    SDL_Window* focus = SDL_GetKeyboardFocus();
    key.key.windowID = focus != nullptr ? SDL_GetWindowID(focus) : 0;
    key.key.state = step.action == ScriptAction::keyDown ? SDL_PRESSED : SDL_RELEASED;
    key.key.keysym.sym = step.code;
    key.key.keysym.scancode = SDL_GetScancodeFromKey(step.code);
    push(key);
}

void ScriptedEventSource::push(SDL_Event& event) {
    // Only a negative result counts as a failure; an event dropped by a filter (0) is not
    // reported.
    if (SDL_PushEvent(&event) < 0) end(std::string("event script: cannot queue an event: ") + SDL_GetError());
}

std::string ScriptedEventSource::takeCapture() {
    if (captures_.empty()) return {};
    std::string path = std::move(captures_.front());
    captures_.pop_front();
    return path;
}

void ScriptedEventSource::captureFailed(const std::string& reason) {
    end("event script: capture: " + reason);
}

int ScriptedEventSource::end(const std::string& reason) {
    // ended_ is set first, so every later event call returns 0 at once.
    ended_ = true;
    endReason_ = reason;
    if (endMode_ == ScriptEnd::exitProcess) {
        std::fprintf(stderr, "error: %s\n", reason.c_str());
        std::fflush(nullptr);
        // Straight out: the program is stuck in its loop, and its own teardown is not what is under test.
        _exit(kScriptEndedStatus);
    }
    // Returning 0 lets an event call finish with return end(...) as "no event".
    return 0;
}

std::unique_ptr<ScriptedEventSource> scriptedEventSource(std::string_view text, std::string captureFolder,
                                                         ScriptEnd end, std::string& error) {
    EventScript script = parseEventScript(text);
    if (!script.error.empty()) {
        // The parse error is passed out unchanged; openEventScripts puts the script's path in
        // front of it.
        error = std::move(script.error);
        return nullptr;
    }
    return std::make_unique<ScriptedEventSource>(std::move(script.steps), std::move(captureFolder), end);
}

} // namespace zund::platform
