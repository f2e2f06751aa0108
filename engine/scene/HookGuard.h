#pragma once

#include "engine/scene/ScriptScope.h"

namespace dwen {

// Marks a node or component as inside one of its own hooks for the guard's life, and clears the mark on
// every way out, a Lua error unwinding through the call included. Its scope keeps what the hook destroys
// in memory until the mark is cleared.
template <class Object> class HookGuard {
public:
    explicit HookGuard(Object& object) : object_(object) { object_.flags_ |= Object::kInHook; }
    ~HookGuard() { object_.flags_ &= ~Object::kInHook; }
    HookGuard(const HookGuard&) = delete;
    HookGuard& operator=(const HookGuard&) = delete;

private:
    const ScriptScope scope_;
    Object& object_;
};

} // namespace dwen
