#pragma once

#include <cstdint>

namespace dwen {

// Scripts can destroy a component, or replace an animator's instances and animation, while engine code
// above the script still holds them. Such objects are dead to scripts at once, but their memory goes back
// only when the outermost engine call that may run scripts returns: every engine call that runs scripts
// and goes on using engine objects afterwards holds a scope for that time.
class ScriptScope {
public:
    ScriptScope() { ++s_depth; }
    ~ScriptScope() {
        if (--s_depth == 0) {
            freeDeferred();
        }
    }
    ScriptScope(const ScriptScope&) = delete;
    ScriptScope& operator=(const ScriptScope&) = delete;

private:
    friend void freeAfterScripts(void (*free)(void*), void* object);

    // Runs what the scopes deferred, in the order it was deferred.
    static void freeDeferred();

    inline static std::int32_t s_depth = 0;
};

// Runs free(object) at once outside every scope, else when the outermost scope ends.
void freeAfterScripts(void (*free)(void*), void* object);

} // namespace dwen
