#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>

namespace dwen {

// SDL event type -> listeners, entries of one type in registration order. Main thread only.
class EventListenerMap {
public:
    using Callback = void (*)(SDL_Event* event, void* user);

    struct Listener {
        Callback callback;
        void* user;
    };

    // Adds after every entry of the type and enables the type in SDL's queue. A repeated registration adds
    // a second entry, and both are called.
    void insert(std::uint32_t type, Callback callback, void* user);
    // Removes every entry of any type with this callback and user.
    void eraseListener(Callback callback, void* user);
    // Removes the entries of the type with this callback and user.
    void erase(std::uint32_t type, Callback callback, void* user);

    // Calls the listeners of the event's type in order. A listener must not remove entries of the type
    // being dispatched.
    void dispatch(SDL_Event* event);

    std::size_t size() const { return listeners_.size(); }
    void clear() { listeners_.clear(); }

private:
    std::multimap<std::uint32_t, Listener> listeners_;
};

// Polls every pending SDL event and dispatches it; never waits.
void PumpSdlEvents(EventListenerMap& map);

} // namespace dwen
