// A small program driven through the event source, as the test programs are: it prints every pad, key
// and quit event it sees with the time since its start, and presents a frame after each pass.
//   platform_events_probe [poll|wait]
// poll: a frame loop that takes the pending events, then draws and presents.
// wait: one event at a time.
// Exit status 0 after a quit event, 1 when SDL cannot start.
#include <SDL.h>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/events/EventSource.h"
#include "platform/events/tests/EventWatcher.h"

namespace {

using zund::platform::eventSource;

struct Probe {
    int64_t start = 0;
    zund::platform::events_test::EventWatcher watcher;

    // False after a quit event.
    bool handle(const SDL_Event& event) {
        const std::string line = watcher.describe(event);
        if (!line.empty()) {
            std::printf("%" PRId64 " us: %s\n", eventSource().nowMicroseconds() - start, line.c_str());
            std::fflush(stdout);
        }
        return event.type != SDL_QUIT;
    }
};

} // namespace

int main(int argc, char** argv) {
    const bool waiting = argc > 1 && std::strcmp(argv[1], "wait") == 0;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "error: failed initializing SDL - %s\n", SDL_GetError());
        return 1;
    }
    eventSource().afterSdlInit();
    SDL_Window* window = SDL_CreateWindow("probe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 64, 48, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "error: failed creating renderer - %s\n", SDL_GetError());
        return 1;
    }
    Probe probe;
    probe.start = eventSource().nowMicroseconds();
    for (bool running = true; running;) {
        SDL_Event event;
        if (waiting) {
            if (eventSource().wait(&event) == 0) break;
            running = probe.handle(event);
        } else {
            while (running && eventSource().poll(&event) != 0) running = probe.handle(event);
        }
        SDL_SetRenderDrawColor(renderer, 32, 64, 96, 255);
        SDL_RenderClear(renderer);
        eventSource().present(renderer);
    }
    probe.watcher.closeAll();
    eventSource().beforeSdlQuit();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
