/*
 * Tests how queued SDL events reach listeners. An EventListenerMap keeps a listener list per event
 * type, and PumpSdlEvents drains the SDL queue into it. DwenPlayer's OnSdlEvent turns quit, close
 * and pointer leave/enter window events into the player's exit and pause fields. Each test pushes
 * events with Push, pumps once and checks the recorded calls or those fields.
 */
#include "engine/app/ApplicationEvents.h"
#include "engine/app/DwenPlayer.h"
#include "engine/app/EventListenerMap.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct Events : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        // Drops events left over from earlier tests or SDL start-up, so each pump sees only what
        // the test pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    static void Push(std::uint32_t type, std::uint8_t windowEvent = 0) {
        SDL_Event event{};
        event.type = type;
        // Only the window event code is set; for other event types it stays 0.
        event.window.event = windowEvent;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
};

std::string s_calls;

void RecordA(SDL_Event* event, void*) {
    s_calls += "A" + std::to_string(event->type) + " ";
}
void RecordB(SDL_Event* event, void* user) {
    s_calls += std::string("B") + static_cast<const char*>(user) + std::to_string(event->type) + " ";
}

TEST_F(Events, ListenersRunInRegistrationOrderPerType) {
    dwen::EventListenerMap map;
    char one[] = "1";
    char two[] = "2";
    map.insert(SDL_USEREVENT, RecordB, one);
    map.insert(SDL_KEYDOWN, RecordA, nullptr);
    map.insert(SDL_USEREVENT, RecordA, nullptr);
    map.insert(SDL_USEREVENT, RecordB, one); // twice: called twice
    map.insert(SDL_USEREVENT, RecordB, two);
    s_calls.clear();
    Push(SDL_USEREVENT);
    Push(SDL_KEYDOWN);
    Push(SDL_KEYUP); // no listener: dropped
    dwen::PumpSdlEvents(map);
    // SDL_USEREVENT is 32768 and SDL_KEYDOWN 768: the user event runs its four listeners in
    // insertion order, the duplicate included, then the key listener runs, and the key-up with no
    // listener is dropped.
    EXPECT_EQ(s_calls, "B132768 A32768 B132768 B232768 A768 ");

    // Removes every entry with this function and argument, both user-event duplicates, so five
    // become three; erase then removes only the key-down entry matching type, function and
    // argument.
    map.eraseListener(RecordB, one);
    EXPECT_EQ(map.size(), 3u);
    map.erase(SDL_KEYDOWN, RecordA, nullptr);
    EXPECT_EQ(map.size(), 2u);
    s_calls.clear();
    Push(SDL_USEREVENT);
    Push(SDL_KEYDOWN);
    dwen::PumpSdlEvents(map);
    EXPECT_EQ(s_calls, "A32768 B232768 ");
}

struct ExitCounter {
    int calls = 0;
    static void Call(void* argument) { ++static_cast<ExitCounter*>(argument)->calls; }
};

TEST_F(Events, QuitWithoutCallbackExitsWithZeroOnce) {
    dwen::ApplicationConfig config;
    dwenplayer::DwenPlayer application(&config);
    // Set to a non-zero value so the check below shows that the quit writes 0 rather than leaving
    // it.
    application.exitCode = 7;
    dwen::EventListenerMap& map = application.eventListeners;
    map.insert(SDL_QUIT, dwenplayer::OnSdlEvent, &application);
    map.insert(SDL_WINDOWEVENT, dwenplayer::OnSdlEvent, &application);
    Push(SDL_QUIT);
    dwen::PumpSdlEvents(map);
    EXPECT_EQ(application.exitFlag, 1);
    EXPECT_EQ(application.exitCode, 0);
    EXPECT_EQ(application.quitHandled, 1);
}

TEST_F(Events, ExitCallbackRunsOnceForQuitOrClose) {
    struct Case {
        std::uint32_t first;
        std::uint8_t firstWindowEvent;
    } cases[] = {{SDL_QUIT, 0}, {SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE}};
    for (const Case& c : cases) {
        dwen::ApplicationConfig config;
        dwenplayer::DwenPlayer application(&config);
        ExitCounter counter;
        application.exitCallback = ExitCounter::Call;
        application.exitCallbackArgument = &counter;
        application.eventListeners.insert(SDL_QUIT, dwenplayer::OnSdlEvent, &application);
        application.eventListeners.insert(SDL_WINDOWEVENT, dwenplayer::OnSdlEvent, &application);
        // Whichever of quit or close comes first, the two events after it must not call the
        // callback again; with a callback set, exitFlag stays 0.
        Push(c.first, c.firstWindowEvent);
        Push(SDL_QUIT);
        Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE);
        dwen::PumpSdlEvents(application.eventListeners);
        EXPECT_EQ(counter.calls, 1) << c.first;
        EXPECT_EQ(application.exitFlag, 0) << c.first;
        EXPECT_EQ(application.quitHandled, 1) << c.first;
    }
}

TEST_F(Events, CloseActsAsQuitAndLeaveEnterPauseAndUnpause) {
    dwen::ApplicationConfig config;
    dwenplayer::DwenPlayer application(&config);
    application.eventListeners.insert(SDL_WINDOWEVENT, dwenplayer::OnSdlEvent, &application);
    // The pointer leaving the window pauses and entering unpauses; neither touches exitFlag.
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_LEAVE);
    dwen::PumpSdlEvents(application.eventListeners);
    EXPECT_EQ(application.paused, 1);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST); // ignored
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_ENTER);
    dwen::PumpSdlEvents(application.eventListeners);
    EXPECT_EQ(application.paused, 0);
    EXPECT_EQ(application.exitFlag, 0);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE);
    dwen::PumpSdlEvents(application.eventListeners);
    EXPECT_EQ(application.exitFlag, 1);
}

} // namespace
