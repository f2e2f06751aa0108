#include "engine/scene/ScriptScope.h"

#include "engine/scene/Containers.h"

#include <cstddef>

namespace dwen {

namespace {

struct DeferredFree {
    void (*free)(void*);
    void* object;
};

// Holds no storage outside every scope.
Vector<DeferredFree> s_deferredFrees;

} // namespace

void freeAfterScripts(void (*free)(void*), void* object) {
    if (ScriptScope::s_depth == 0) {
        free(object);
        return;
    }
    s_deferredFrees.push_back(DeferredFree{free, object});
}

void ScriptScope::freeDeferred() {
    if (s_deferredFrees.empty()) {
        return;
    }
    // What a free gives up in turn (a component's instances) joins the list and goes in the same pass.
    ++s_depth;
    for (std::size_t i = 0; i < s_deferredFrees.size(); ++i) {
        const DeferredFree entry = s_deferredFrees[i];
        entry.free(entry.object);
    }
    Vector<DeferredFree>().swap(s_deferredFrees);
    --s_depth;
}

} // namespace dwen
