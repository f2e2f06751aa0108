/*
 * Keeps the started clickables in one list, topmost first, and turns the touch view's press and
 * release edges into calls on the hit clickable's listener. Callers add, remove and flag the list;
 * dispatch re-sorts when flagged, finds the hit through the cameras from the last one back, and
 * sends onPressed, onReleased and onClicked. The pressed field pairs a press with its release, and
 * remove clears it. One instance lives in g_clickableWorld between createClickableWorld and
 * destroyClickableWorld.
 */
#include "engine/scene/ClickableWorld.h"

#include "base/Allocator.h"
#include "engine/app/Screen.h"
#include "engine/app/input/DeviceReference.h"
#include "engine/app/input/InputDeviceSDLTouchView.h"
#include "engine/app/input/InputDriver.h"
#include "engine/resources/render/CameraList.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/ClickableComponent.h"

#include <algorithm>
#include <new>

namespace dwen {

ClickableWorld* g_clickableWorld = nullptr;

namespace {

// Pushes the clickable's script table as the handler's argument and returns 1, the number of
// values it pushed.
int pushClickable(lua_State* state, const void* clickable) {
    static_cast<const ClickableComponent*>(clickable)->luaValue().push(state);
    return 1;
}

// The listener's function of that name with (listener table, clickable table). Look-up and handler run in
// one protected call: an error raised by either (a raising "__index" included) is dropped.
void callHandler(ClickableComponent* clickable, const char* name) {
    BaseScriptObject* listener = clickable->clickListener();
    if (listener == nullptr) {
        return;
    }
    listener->luaValue().callOwnFunction(name, pushClickable, clickable);
}

} // namespace

// A linear search keeps each clickable listed once. The entry goes to the end without setting the
// dirty flag, so only a later sort gives it its place by z-index.
void ClickableWorld::add(ClickableComponent* clickable) {
    if (std::find(clickables_.begin(), clickables_.end(), clickable) == clickables_.end()) {
        clickables_.push_back(clickable);
    }
}

// Erasing keeps the rest in order. Clearing pressed stops a later release from calling onClicked
// on this clickable.
void ClickableWorld::remove(ClickableComponent* clickable) {
    const auto found = std::find(clickables_.begin(), clickables_.end(), clickable);
    if (found != clickables_.end()) {
        clickables_.erase(found);
    }
    if (pressed == clickable) {
        pressed = nullptr;
    }
}

void ClickableWorld::sortIfDirty() {
    if (dirty_) {
        sort();
    }
}

void ClickableWorld::sort() {
    // Descending world z-index puts the topmost at index 0. std::sort is not stable, so clickables
    // with equal z-index may come in either order.
    std::sort(clickables_.begin(), clickables_.end(), [](const ClickableComponent* a, const ClickableComponent* b) {
        return a->worldZIndex() > b->worldZIndex();
    });
    dirty_ = false;
}

ClickableComponent* ClickableWorld::findFirstHit(float worldX, float worldY, std::uint32_t mask) const {
    for (ClickableComponent* clickable : clickables_) {
        if (clickable->isRunning() && clickable->inCategories(mask) && clickable->hitTest(worldX, worldY)) {
            return clickable;
        }
    }
    return nullptr;
}

void ClickableWorld::findAllHits(float worldX, float worldY, std::uint32_t mask,
                                 Vector<ClickableComponent*>* hits) const {
    for (ClickableComponent* clickable : clickables_) {
        if (clickable->isRunning() && clickable->inCategories(mask) && clickable->hitTest(worldX, worldY)) {
            hits->push_back(clickable);
        }
    }
}

ClickableComponent* ClickableWorld::hitAtScreenPoint(const Vector<CameraComponent*>& cameras, float x, float y) const {
    // The last camera is tried first. A camera that holds the point but finds no hit passes the
    // point on to the camera before it.
    for (auto camera = cameras.rbegin(); camera != cameras.rend(); ++camera) {
        if (!(*camera)->containsScreenPoint(screenId, x, y)) {
            continue;
        }
        float worldX = x;
        float worldY = y;
        (*camera)->screenToWorld(&worldX, &worldY);
        if (ClickableComponent* hit = findFirstHit(worldX, worldY, categoryMask)) {
            return hit;
        }
    }
    return nullptr;
}

void ClickableWorld::dispatch(const Vector<CameraComponent*>* cameras) {
    sortIfDirty();
    if (categoryMask == 0 || clickables_.empty() || screenId == -1 || screen == nullptr) {
        return;
    }
    const zund::malvisto::InputDriver* driver = zund::malvisto::InputDriver::GetSingleton();
    if (driver == nullptr) {
        return;
    }
    const std::int32_t slot = zund::malvisto::TOUCH_VIEW_DEVICE.Resolve(*driver);
    const bool touched = driver->GetValue(slot, zund::malvisto::TOUCH_VIEW_TOUCHED) > 0.0f;
    const bool wasTouched = driver->GetPreviousValue(slot, zund::malvisto::TOUCH_VIEW_TOUCHED) > 0.0f;
    // Only a change of the touched state between frames does anything: a held or idle touch sends
    // no handler.
    if (touched == wasTouched) {
        return;
    }
    // Without cameras from the caller, the camera list's cameras are copied into a reused scratch
    // vector, which stays empty when there is no camera list.
    if (cameras == nullptr) {
        cameraScratch_.clear();
        if (gfx::g_cameraList != nullptr) {
            for (const gfx::CameraEntry& entry : gfx::g_cameraList->entries()) {
                cameraScratch_.push_back(entry.camera);
            }
        }
        cameras = &cameraScratch_;
    }
    const auto height = static_cast<float>(screen->height);
    if (touched) {
        const float x = driver->GetValue(slot, zund::malvisto::TOUCH_VIEW_TOUCH_X);
        // Touch y is flipped against the screen height: with a height of 600, a touch at y 100
        // tests y 500.
        const float y = height - driver->GetValue(slot, zund::malvisto::TOUCH_VIEW_TOUCH_Y);
        if (ClickableComponent* hit = hitAtScreenPoint(*cameras, x, y)) {
            pressed = hit;
            callHandler(hit, "onPressed");
        }
        return;
    }
    // On release, the previous frame's position is used, which is the last one read while the
    // touch was down.
    const float x = driver->GetPreviousValue(slot, zund::malvisto::TOUCH_VIEW_TOUCH_X);
    const float y = height - driver->GetPreviousValue(slot, zund::malvisto::TOUCH_VIEW_TOUCH_Y);
    if (ClickableComponent* hit = hitAtScreenPoint(*cameras, x, y)) {
        const bool clicked = hit == pressed;
        callHandler(hit, "onReleased");
        // A clickable destroyed by the handler has left the world, and with it the pressed record.
        if (clicked && pressed == hit) {
            callHandler(hit, "onClicked");
        }
    }
    pressed = nullptr;
}

void createClickableWorld() {
    if (g_clickableWorld != nullptr) {
        return;
    }
    void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(ClickableWorld),
                                            alignof(ClickableWorld), 0);
    // A failed allocation leaves the pointer null, and a later call tries again.
    g_clickableWorld = block != nullptr ? new (block) ClickableWorld() : nullptr;
}

void destroyClickableWorld() {
    if (g_clickableWorld != nullptr) {
        zund::DestroyAndFree(g_clickableWorld, zund::GlobalOrDefaultAllocator());
        g_clickableWorld = nullptr;
    }
}

} // namespace dwen
