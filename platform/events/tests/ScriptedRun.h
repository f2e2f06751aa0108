#pragma once
// In-process runs of scripts: SDL started headless around each test, a scripted source built from a
// script's text, and a polling loop that records what it sees frame by frame.
#include <SDL.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "platform/events/ScriptedEventSource.h"
#include "platform/events/tests/EventWatcher.h"

namespace zund::platform::events_test {

inline constexpr Uint32 kSdlParts = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

class ScriptedRun : public ::testing::Test {
protected:
    void SetUp() override {
        zund::testing::useHeadlessEnvironment();
        ASSERT_EQ(SDL_Init(kSdlParts), 0) << SDL_GetError();
    }
    void TearDown() override { stopSdl(); }

    void stopSdl() {
        watcher.closeAll();
        if (source) source->beforeSdlQuit();
        source.reset();
        SDL_Quit();
    }

    // The script's source, ending in report mode, in a fresh SDL session; the text must be a valid script.
    ScriptedEventSource& start(const std::string& text, const std::string& captureFolder = {}) {
        if (source) {
            stopSdl();
            EXPECT_EQ(SDL_Init(kSdlParts), 0) << SDL_GetError();
        }
        std::string error;
        source = scriptedEventSource(text, captureFolder, ScriptEnd::report, error);
        EXPECT_NE(source, nullptr) << error;
        source->afterSdlInit();
        return *source;
    }

    // Polls frame by frame until a quit event, the end of the script or `frames` frames; one line per
    // event seen, "frame N: what".
    std::vector<std::string> pollFrames(int frames) {
        std::vector<std::string> seen;
        for (int frame = 0; frame < frames && !source->ended(); ++frame) {
            SDL_Event event;
            bool quit = false;
            while (source->poll(&event) != 0) {
                const std::string line = watcher.describe(event);
                if (!line.empty()) seen.push_back("frame " + std::to_string(frame) + ": " + line);
                quit = quit || event.type == SDL_QUIT;
            }
            if (quit) break;
        }
        return seen;
    }

    std::unique_ptr<ScriptedEventSource> source;
    EventWatcher watcher;
};

} // namespace zund::platform::events_test
