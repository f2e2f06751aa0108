#pragma once

#include <SDL.h>

#include <cstdint>

namespace zund::malvisto {

// The SDL events a pointer device collects between two updates; a ninth is dropped.
struct EventQueue {
    static constexpr std::uint32_t kCapacity = 8;

    void push(const SDL_Event& event) {
        if (count < kCapacity) {
            events[count++] = event;
        }
    }
    void clear() { count = 0; }

    std::uint32_t count = 0;
    SDL_Event events[kCapacity];
};

} // namespace zund::malvisto
