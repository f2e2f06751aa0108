#pragma once
// A program's events played from a script (platform/events/EventScript.h) on a virtual clock.
//
// Only an await step takes real time: the run holds until another process has made its file.
// The clock starts at kScriptEpochMicroseconds. A poll that finds the queue empty ends a frame: the clock
// moves one 60 Hz frame and the steps due are applied, so their events come in the next frame. A wait on
// an empty queue jumps to the next step, a timed wait to the next step or its deadline, whichever is
// first. Once the steps are used up, polls and timed waits go on until 60 s after the last step and a
// wait gets one SDL_QUIT; then the script has ended.
//
// Pads are SDL virtual game controllers. They outlive SDL_Quit: afterSdlInit attaches the plugged ones
// again (with the buttons still held), so a program that restarts SDL sees them come back as
// controller-added events, as the gamepad driver's pads do.

#include <array>
#include <deque>
#include <memory>
#include <string>

#include "base/PadNames.h"
#include "platform/events/EventScript.h"
#include "platform/events/EventSource.h"

namespace zund::platform {

inline constexpr int64_t kScriptEpochMicroseconds = 1'704'067'200'000'000;  // 2024-01-01 00:00:00 UTC
inline constexpr int64_t kScriptFrameMicroseconds = 16'667;
inline constexpr int64_t kScriptTailMicroseconds = 60'000'000;
static_assert(kScriptEpochMicroseconds + kScriptMaxMilliseconds * 1000 + kScriptTailMicroseconds +
                      int64_t(INT32_MAX) * 1000 + kScriptFrameMicroseconds <
                  INT64_MAX,
              "the clock of the latest step, its tail and a timed wait fit");

enum class ScriptEnd : uint8_t {
    exitProcess,  // "error: event script ended" (or the reason) and exit status 125: no run hangs CI
    report,       // event calls return 0 from then on and ended() tells (in-process tests)
};
inline constexpr int kScriptEndedStatus = 125;

class ScriptedEventSource final : public EventSource {
public:
    // `captureFolder` holds the captures of relative file names.
    ScriptedEventSource(std::vector<ScriptStep> steps, std::string captureFolder, ScriptEnd end);
    ~ScriptedEventSource() override;

    int poll(SDL_Event* event) override;
    int wait(SDL_Event* event) override;
    int waitTimeout(SDL_Event* event, int milliseconds) override;
    int64_t nowMicroseconds() override;
    void afterSdlInit() override;
    void beforeSdlQuit() override;

    bool ended() const { return ended_; }
    const std::string& endReason() const { return endReason_; }

protected:
    std::string takeCapture() override;
    void captureFailed(const std::string& reason) override;

private:
    struct Pad {
        bool plugged = false;
        std::string name;
        SDL_Joystick* joystick = nullptr;  // ours while attached: virtual buttons are set through it
        uint32_t heldButtons = 0;           // bit per SDL_GameControllerButton
    };

    void start();
    void applyDueSteps();
    void apply(const ScriptStep& step);
    void attach(Pad& pad);
    void detach(Pad& pad);
    void pushKey(const ScriptStep& step);
    void awaitFile(const std::string& path);
    // A script's file name: relative ones live in the capture folder.
    std::string scriptFile(const std::string& name) const;
    void push(SDL_Event& event);
    bool stepsLeft() const { return next_ < steps_.size(); }
    // Polls and timed waits end the script 60 s after the last step.
    bool pastTail() const;
    int end(const std::string& reason);

    std::vector<ScriptStep> steps_;
    std::size_t next_ = 0;
    std::string captureFolder_;
    ScriptEnd endMode_;
    int64_t clock_ = 0;  // since the start of the run
    bool started_ = false;
    bool finalQuitGiven_ = false;
    bool ended_ = false;
    std::string endReason_;
    std::array<Pad, kPadPorts> pads_;
    std::deque<std::string> captures_;
};

// A source playing the script `text` (in-process tests of a program's loop, with useEventSource). Null
// with `error` ("line N: reason: \"the line\"") when the text is no valid script.
std::unique_ptr<ScriptedEventSource> scriptedEventSource(std::string_view text, std::string captureFolder,
                                                         ScriptEnd end, std::string& error);

} // namespace zund::platform
