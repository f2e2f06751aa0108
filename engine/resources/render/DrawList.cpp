/*
 * Keeps a vector of visual component pointers sorted by world z-index ascending, then by texture
 * address descending. Each component stores its own position, so holds, remove and resort find it
 * without a search. insert places a component with upper_bound and renumbers everything from that
 * point on. remove erases the entry and renumbers the tail. resort moves one entry in place,
 * shifting only the entries it crosses. Each of the three keeps entries_[i]->drawListIndex() == i
 * for every entry, and holds depends on that.
 */
#include "engine/resources/render/DrawList.h"

#include "engine/scene/VisualComponent.h"

#include <algorithm>
#include <cstdint>

namespace dwen::gfx {

namespace {

// The texture record's address as an integer, so the texture order is a plain integer comparison.
std::uintptr_t textureKey(const VisualComponent& component) {
    return reinterpret_cast<std::uintptr_t>(component.sortTexture());
}

} // namespace

bool DrawList::precedes(const VisualComponent& a, const VisualComponent& b) {
    if (a.worldZIndex() != b.worldZIndex()) {
        return a.worldZIndex() < b.worldZIndex();
    }
    // With equal z-index the higher texture address comes first. Components sharing a texture
    // compare equal, so insertion at the upper bound keeps them in insertion order.
    return textureKey(a) > textureKey(b);
}

bool DrawList::holds(const VisualComponent* component) const {
    const std::int32_t index = component->drawListIndex();
    // A negative or out-of-range index fails before the vector is read. The pointer comparison
    // rejects an index that belongs to another entry.
    return index >= 0 && static_cast<std::size_t>(index) < entries_.size() &&
           entries_[static_cast<std::size_t>(index)] == component;
}

void DrawList::insert(VisualComponent* component) {
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), component,
                                     [](const VisualComponent* a, const VisualComponent* b) { return precedes(*a, *b); });
    const auto index = static_cast<std::size_t>(at - entries_.begin());
    entries_.insert(at, component);
    // Every entry from the insertion point has moved one slot, so all of them are renumbered; e.g.
    // inserting at 2 into a list of 5 renumbers slots 2 to 5.
    for (std::size_t i = index; i < entries_.size(); ++i) {
        entries_[i]->setDrawListIndex(static_cast<std::int32_t>(i));
    }
}

void DrawList::remove(VisualComponent* component) {
    if (!holds(component)) {
        return;
    }
    const auto index = static_cast<std::size_t>(component->drawListIndex());
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t i = index; i < entries_.size(); ++i) {
        entries_[i]->setDrawListIndex(static_cast<std::int32_t>(i));
    }
}

void DrawList::resort(VisualComponent* component) {
    if (!holds(component)) {
        return;
    }
    const auto less = [](const VisualComponent* a, const VisualComponent* b) { return precedes(*a, *b); };
    const auto old = static_cast<std::size_t>(component->drawListIndex());
    const auto begin = entries_.begin();
    // The first entry before it that sorts after it; else the first entry after it that it does not precede.
    std::size_t target = static_cast<std::size_t>(
        std::upper_bound(begin, begin + static_cast<std::ptrdiff_t>(old), component, less) - begin);
    // No earlier entry belongs after it, so it can only move back. lower_bound over the tail stops
    // at the first entry that does not precede it, and the slot before that is the target. E.g.
    // old 1, entries 2 and 3 precede it and entry 4 does not: lower_bound gives 4, target 3. If
    // nothing in the tail precedes it, the target stays old.
    if (target == old) {
        target = static_cast<std::size_t>(
                     std::lower_bound(begin + static_cast<std::ptrdiff_t>(old) + 1, entries_.end(), component, less) -
                     begin) -
                 1;
    }
    if (target < old) {
        // Moving toward the front: each crossed entry shifts one slot back and takes its new
        // index, which frees the slot at target.
        for (std::size_t i = old; i > target; --i) {
            entries_[i] = entries_[i - 1];
            entries_[i]->setDrawListIndex(static_cast<std::int32_t>(i));
        }
    } else {
        // Moving toward the back: crossed entries shift one slot forward. When target equals old,
        // no iteration runs and only the same slot is rewritten.
        for (std::size_t i = old; i < target; ++i) {
            entries_[i] = entries_[i + 1];
            entries_[i]->setDrawListIndex(static_cast<std::int32_t>(i));
        }
    }
    entries_[target] = component;
    component->setDrawListIndex(static_cast<std::int32_t>(target));
}

} // namespace dwen::gfx
