/*
 * Manages a camera's projection, target and viewport, and converts points between screen and
 * world. The target is either a screen of the screen-size table or a counted render target, and
 * the setter for each rebuilds the projection from that size. The camera list gets the camera on
 * start, loses it on stop and is re-sorted when the order changes. Screen conversions read the
 * viewport as fractions of the target screen with the node at the view's centre.
 */
#include "engine/scene/CameraComponent.h"

#include "engine/app/ScreenSizes.h"
#include "engine/resources/RenderTargetResource.h"
#include "engine/resources/render/CameraList.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/PoolSizes.h"

#include <cmath>

namespace dwen {

namespace {

bool isScreen(std::int32_t screen) {
    return screen >= 0 && screen < gfx::s_screenSizes.count;
}

// The screen's size for a screen of the table, else 0 x 0.
void screenSize(std::int32_t screen, std::int32_t* width, std::int32_t* height) {
    const gfx::ScreenSize size = gfx::getScreenSize(screen);
    *width = isScreen(screen) ? size.width : 0;
    *height = isScreen(screen) ? size.height : 0;
}

} // namespace

CameraComponent::~CameraComponent() {
    Resource::release(renderTarget_);
}

zund::Result CameraComponent::onStart() {
    // Without a camera list there is nothing to join, and start succeeds.
    return gfx::g_cameraList != nullptr ? gfx::g_cameraList->addCamera(this) : 0;
}

zund::Result CameraComponent::stop() {
    if (gfx::g_cameraList != nullptr) {
        const zund::Result result = gfx::g_cameraList->removeCamera(this);
        // A failure is returned before Component::stop, so the base stop runs only once the camera
        // has left the list.
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    return Component::stop();
}

void CameraComponent::setTargetScreen(std::int32_t screen) {
    targetScreen_ = screen;
    // A screen outside the table is still stored, but the previous projection is kept.
    if (isScreen(screen)) {
        const gfx::ScreenSize size = gfx::getScreenSize(screen);
        setProjection(static_cast<float>(size.width), static_cast<float>(size.height));
    }
}

void CameraComponent::setRenderTarget(RenderTargetResource* target) {
    // Only a different target changes the counts. A null target releases the old one and leaves
    // the screen and projection as they were.
    if (target != renderTarget_) {
        Resource::addRef(target);
        Resource::release(renderTarget_);
        renderTarget_ = target;
    }
    if (renderTarget_ != nullptr) {
        targetScreen_ = gfx::SCREEN_RENDER_TARGET;
        const TextureSize size = renderTarget_->getSize();
        // The negated height flips the y axis. For example, a 256 x 128 target gives [0] = 2/256
        // and [5] = -2/128.
        setProjection(static_cast<float>(size.width), -static_cast<float>(size.height));
    }
}

void CameraComponent::setProjection(float width, float height) {
    for (float& value : projection_) {
        value = 0.0f;
    }
    projection_[0] = 2.0f / width;
    projection_[5] = 2.0f / height;
    projection_[10] = -0.01f;
    projection_[15] = 1.0f;
}

void CameraComponent::setOrder(std::int32_t order) {
    order_ = order;
    if (isInWorld() && gfx::g_cameraList != nullptr) {
        gfx::g_cameraList->sort();
    }
}

void CameraComponent::setViewport(float x, float y, float width, float height) {
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = width;
    viewport_[3] = height;
}

void CameraComponent::getTargetSize(std::int32_t* width, std::int32_t* height) const {
    // The screen is checked first, so a render target's size is used only while targetScreen_ lies
    // outside the screen table.
    if (isScreen(targetScreen_)) {
        screenSize(targetScreen_, width, height);
        return;
    }
    if (renderTarget_ != nullptr) {
        const TextureSize size = renderTarget_->getSize();
        *width = size.width;
        *height = size.height;
        return;
    }
    *width = 0;
    *height = 0;
}

bool CameraComponent::containsScreenPoint(std::int32_t screen, float x, float y) const {
    if (!isRunning() || screen != targetScreen_ || !isScreen(screen)) {
        return false;
    }
    std::int32_t w = 0;
    std::int32_t h = 0;
    screenSize(screen, &w, &h);
    const auto W = static_cast<float>(w);
    const auto H = static_cast<float>(h);
    // Example: a 400 x 240 screen with viewport {0.5, 0, 0.5, 1} gives x0 = 200 and a width of
    // 200, so x from 200 up to but not including 400 hits. The casts truncate toward zero.
    const auto x0 = static_cast<std::int32_t>(W * viewport_[0]);
    const auto y0 = static_cast<std::int32_t>(H * viewport_[1]);
    const auto px = static_cast<std::int32_t>(x);
    const auto py = static_cast<std::int32_t>(y);
    return x0 <= px && px < x0 + static_cast<std::int32_t>(W * viewport_[2]) && y0 <= py &&
           py < y0 + static_cast<std::int32_t>(H * viewport_[3]);
}

void CameraComponent::screenToWorld(float* x, float* y) const {
    std::int32_t w = 0;
    std::int32_t h = 0;
    screenSize(targetScreen_, &w, &h);
    const auto W = static_cast<float>(w);
    const auto H = static_cast<float>(h);
    // Example: with a 400-wide screen, viewport x 0 and width 1, screen x 250 gives 250 - 200 = 50
    // in the node's space. The half width comes from integer division, so a 401-wide screen also
    // subtracts 200. Only the screen table's size is used, so a camera on a render target gets 0 x
    // 0 here.
    float localX = (*x - std::trunc(W * viewport_[0])) / viewport_[2] -
                   static_cast<float>(static_cast<std::uint32_t>(w) / 2u);
    float localY = (*y - std::trunc(H * viewport_[1])) / viewport_[3] -
                   static_cast<float>(static_cast<std::uint32_t>(h) / 2u);
    if (node() != nullptr) {
        node()->localToWorld(&localX, &localY);
    }
    *x = localX;
    *y = localY;
}

void CameraComponent::worldToScreen(float* x, float* y) const {
    std::int32_t w = 0;
    std::int32_t h = 0;
    screenSize(targetScreen_, &w, &h);
    if (node() != nullptr) {
        node()->worldToLocal(x, y);
    }
    const auto W = static_cast<float>(w);
    const auto H = static_cast<float>(h);
    *x = (*x + static_cast<float>(static_cast<std::uint32_t>(w) / 2u)) * viewport_[2] + std::trunc(W * viewport_[0]);
    *y = (*y + static_cast<float>(static_cast<std::uint32_t>(h) / 2u)) * viewport_[3] + std::trunc(H * viewport_[1]);
}

void CameraComponent::updateViewBounds() {
    if (node() == nullptr) {
        return;
    }
    std::int32_t w = 0;
    std::int32_t h = 0;
    getTargetSize(&w, &h);
    const float hw = static_cast<float>(w) / 2.0f;
    const float hh = static_cast<float>(h) / 2.0f;
    const zund::Affine2x3& m = node()->worldMatrix();
    const auto map = [&m](float x, float y) { return Point{m.m[0] * x + m.m[1] * y + m.m[2], m.m[3] * x + m.m[4] * y + m.m[5]}; };
    // All four corners are mapped because a rotated node can put any of them at the edge of the
    // bounds.
    const Point corners[4] = {map(-hw, -hh), map(hw, -hh), map(-hw, hh), map(hw, hh)};
    viewBounds_ = computeBoundingRect(corners);
}

zund::Result registerCameraComponentFactory() {
    if (g_componentFactoryRegistry == nullptr) {
        return zund::kResultOutOfMemory;
    }
    // Without an entry in the pool-size table, the factory is made with 64.
    const PoolSize* size = findPoolSize(FactoryGroup::Component, COMPONENT_TYPE_CAMERA);
    auto* factory = newFactory<ComponentFactory<CameraComponent>>(COMPONENT_TYPE_CAMERA, zund::GlobalOrDefaultAllocator(),
                                                                  size != nullptr ? size->capacity : 64u);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_componentFactoryRegistry->registerFactory(factory);
}

} // namespace dwen
