/*
 * Wraps a multimap from SDL event type to callback and user pairs. insert also enables the type in
 * SDL's queue, while neither erase disables it. dispatch walks the equal range of an event's type,
 * and PumpSdlEvents drains SDL's queue through dispatch.
 */
#include "engine/app/EventListenerMap.h"

namespace dwen {

void EventListenerMap::insert(std::uint32_t type, Callback callback, void* user) {
    // A multimap inserts behind the equal keys already present.
    listeners_.emplace(type, Listener{callback, user});
    // Every insert enables the type again, and it stays enabled after its last listener is
    // removed.
    SDL_EventState(type, SDL_ENABLE);
}

void EventListenerMap::eraseListener(Callback callback, void* user) {
    for (auto entry = listeners_.begin(); entry != listeners_.end();) {
        if (entry->second.callback == callback && entry->second.user == user) {
            // erase returns the next iterator, so the scan goes on without skipping or reusing an
            // erased entry.
            entry = listeners_.erase(entry);
        } else {
            ++entry;
        }
    }
}

void EventListenerMap::erase(std::uint32_t type, Callback callback, void* user) {
    auto [entry, end] = listeners_.equal_range(type);
    while (entry != end) {
        if (entry->second.callback == callback && entry->second.user == user) {
            entry = listeners_.erase(entry);
        } else {
            ++entry;
        }
    }
}

void EventListenerMap::dispatch(SDL_Event* event) {
    auto [entry, end] = listeners_.equal_range(event->type);
    for (; entry != end; ++entry) {
        entry->second.callback(event, entry->second.user);
    }
}

void PumpSdlEvents(EventListenerMap& map) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        map.dispatch(&event);
    }
}

} // namespace dwen
