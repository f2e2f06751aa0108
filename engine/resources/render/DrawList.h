#pragma once

#include "engine/scene/Containers.h"

#include <cstdint>

namespace dwen {

class VisualComponent;

namespace gfx {

// The started visual components in draw order: world z-index ascending, then texture record descending
// (as an address), so that components sharing a texture stand together. Each entry stores its position.
class DrawList {
public:
    // a is drawn before b.
    static bool precedes(const VisualComponent& a, const VisualComponent& b);

    // At the upper bound: behind every entry that does not sort after it. Later entries move up one.
    void insert(VisualComponent* component);
    // Takes the entry at the component's stored index out; later entries move down one. Nothing when the
    // stored index does not hold the component.
    void remove(VisualComponent* component);
    // Moves one entry to its place after its key changed, passing only entries that must lie on its other
    // side.
    void resort(VisualComponent* component);

    const Vector<VisualComponent*>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool holds(const VisualComponent* component) const;

private:
    Vector<VisualComponent*> entries_;
};

} // namespace gfx
} // namespace dwen
