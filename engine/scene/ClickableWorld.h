#pragma once

#include "engine/scene/Containers.h"

#include <cstdint>

namespace dwen {

class CameraComponent;
class ClickableComponent;

namespace gfx {
struct Screen;
}

// The started clickables, topmost (highest world z-index) first, and the state of the automatic click
// dispatch: its category mask, the pointer screen and the clickable pressed last.
class ClickableWorld {
public:
    void add(ClickableComponent* clickable);
    // Also forgets it as the pressed one.
    void remove(ClickableComponent* clickable);
    void markDirty() { dirty_ = true; }
    // Re-sorts once when a world z-index changed since the last sort.
    void sortIfDirty();
    void sort();

    // The first running clickable of the list whose category is in the mask and that the point hits.
    ClickableComponent* findFirstHit(float worldX, float worldY, std::uint32_t mask) const;
    // Every such clickable, in list order.
    void findAllHits(float worldX, float worldY, std::uint32_t mask, Vector<ClickableComponent*>* hits) const;

    // One frame of pointer dispatch (press and release edges of the touch view) to the click listeners,
    // through the given cameras in list order (the camera list's when null). Re-sorts first when flagged.
    void dispatch(const Vector<CameraComponent*>* cameras = nullptr);

    const Vector<ClickableComponent*>& clickables() const { return clickables_; }
    bool isDirty() const { return dirty_; }

    std::uint32_t categoryMask = 0xFFFFFFFFu;
    const gfx::Screen* screen = nullptr;
    std::int32_t screenId = -1;
    ClickableComponent* pressed = nullptr;

private:
    // The hit of the topmost camera (last of the camera list first) that contains the screen point.
    ClickableComponent* hitAtScreenPoint(const Vector<CameraComponent*>& cameras, float x, float y) const;

    Vector<ClickableComponent*> clickables_;
    Vector<CameraComponent*> cameraScratch_;
    bool dirty_ = false;
};

// The process's clickable world, null outside the framework.
extern ClickableWorld* g_clickableWorld;

void createClickableWorld();
void destroyClickableWorld();

} // namespace dwen
