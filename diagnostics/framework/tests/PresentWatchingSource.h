#pragma once
// An event source for in-process tests of a program's loop: it plays a script and calls back at every
// present, before the frame is shown (the GL back buffer or the renderer's target still holds it), so a
// test sees what a program did between its presents: LEDs, the screen as text, the result.
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

#include "platform/events/ScriptedEventSource.h"

namespace zund::diag::testing {

class PresentWatchingSource final : public platform::EventSource {
public:
    PresentWatchingSource(std::unique_ptr<platform::ScriptedEventSource> script, std::function<void()> onPresent)
        : script_(std::move(script)), onPresent_(std::move(onPresent)) {}

    int poll(SDL_Event* event) override { return script_->poll(event); }
    int wait(SDL_Event* event) override { return script_->wait(event); }
    int waitTimeout(SDL_Event* event, int milliseconds) override { return script_->waitTimeout(event, milliseconds); }
    int64_t nowMicroseconds() override { return script_->nowMicroseconds(); }
    void afterSdlInit() override { script_->afterSdlInit(); }
    void beforeSdlQuit() override { script_->beforeSdlQuit(); }

    platform::ScriptedEventSource& script() { return *script_; }

protected:
    // Every present asks once for its capture file: the moment to call back. Nothing is captured.
    std::string takeCapture() override {
        if (onPresent_) onPresent_();
        return {};
    }

private:
    std::unique_ptr<platform::ScriptedEventSource> script_;
    std::function<void()> onPresent_;
};

// A source playing `script` (ending by report, never exiting the test); a test failure when the script is
// malformed.
inline std::unique_ptr<PresentWatchingSource> watchPresents(const std::string& script,
                                                           std::function<void()> onPresent) {
    std::string error;
    auto played = platform::scriptedEventSource(script, {}, platform::ScriptEnd::report, error);
    if (played == nullptr) {
        ADD_FAILURE() << "script: " << error;
        played = platform::scriptedEventSource("", {}, platform::ScriptEnd::report, error);
    }
    return std::make_unique<PresentWatchingSource>(std::move(played), std::move(onPresent));
}

} // namespace zund::diag::testing
