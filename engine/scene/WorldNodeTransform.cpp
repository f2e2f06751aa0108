// World node transforms (lazy, through the dirty flag) and world colour and z-index (eager, top-down).
#include "engine/scene/Component.h"
#include "engine/scene/WorldNode.h"

#include <cmath>

namespace dwen {

// Writes only the translation entries m[2] and m[5], which transformPoint adds after the linear
// part; rotation and scale are left as they are.
void WorldNode::setLocalPosition(float x, float y) {
    localMatrix_.m[2] = x;
    localMatrix_.m[5] = y;
    invalidateWorldTransform();
}

void WorldNode::setLocalPositionX(float x) {
    localMatrix_.m[2] = x;
    invalidateWorldTransform();
}

void WorldNode::setLocalPositionY(float y) {
    localMatrix_.m[5] = y;
    invalidateWorldTransform();
}

// Rotation and scale are only stored and flagged here; updateWorldTransform rebuilds the local
// matrix from them the next time a world matrix is read.
void WorldNode::setLocalRotation(float radians) {
    rotation_ = radians;
    flags_ |= kLocalMatrixDirty;
    invalidateWorldTransform();
}

void WorldNode::setLocalScale(float x, float y) {
    scaleX_ = x;
    scaleY_ = y;
    flags_ |= kLocalMatrixDirty;
    invalidateWorldTransform();
}

void WorldNode::setLocalScaleX(float x) {
    scaleX_ = x;
    flags_ |= kLocalMatrixDirty;
    invalidateWorldTransform();
}

void WorldNode::setLocalScaleY(float y) {
    scaleY_ = y;
    flags_ |= kLocalMatrixDirty;
    invalidateWorldTransform();
}

// Clearing kLocalMatrixDirty keeps a pending rebuild from the old rotation and scale from
// overwriting this matrix; rotation_ and the scales keep their old values until
// decomposeLocalMatrix runs.
void WorldNode::setLocalMatrix(const zund::Affine2x3& matrix) {
    localMatrix_ = matrix;
    flags_ &= ~kLocalMatrixDirty;
    invalidateWorldTransform();
}

// Stopping at a dirty node is sound: every descendant of a dirty node is dirty already.
void WorldNode::invalidateWorldTransform() {
    if ((flags_ & kWorldMatrixDirty) != 0) {
        return;
    }
    flags_ |= kWorldMatrixDirty;
    for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
        child->invalidateWorldTransform();
    }
}

void WorldNode::updateWorldTransform() {
    // Climbs through the dirty ancestors first, so the parent's worldMatrix_ is current before it
    // is multiplied below.
    if (parent_ != nullptr && (parent_->flags_ & kWorldMatrixDirty) != 0) {
        parent_->updateWorldTransform();
    }
    if ((flags_ & kLocalMatrixDirty) != 0) {
        zund::makeRotationScale(&localMatrix_, scaleX_, scaleY_, rotation_);
        flags_ &= ~kLocalMatrixDirty;
    }
    worldMatrix_ = parent_ != nullptr ? zund::multiplyAffine(parent_->worldMatrix_, localMatrix_) : localMatrix_;
    flags_ &= ~kWorldMatrixDirty;
}

void WorldNode::decomposeLocalMatrix() {
    // Reads the angle from the first column: a pure quarter turn has m[0] = 0 and m[3] = 1, which
    // gives atan2(1, 0) = pi/2.
    rotation_ = std::atan2(localMatrix_.m[3], localMatrix_.m[0]);
    zund::affineScale(localMatrix_, &scaleX_, &scaleY_);
}

const zund::Affine2x3& WorldNode::worldMatrix() {
    if ((flags_ & kWorldMatrixDirty) != 0) {
        updateWorldTransform();
    }
    return worldMatrix_;
}

void WorldNode::getWorldPosition(float* x, float* y) {
    const zund::Affine2x3& world = worldMatrix();
    *x = world.m[2];
    *y = world.m[5];
}

float WorldNode::getWorldRotation() {
    const zund::Affine2x3& world = worldMatrix();
    return std::atan2(world.m[3], world.m[0]);
}

namespace {

// Computes m0*px + m1*py + m2 for x and the same with m3..m5 for y; with the identity plus
// translation (3, 4), the point (1, 1) becomes (4, 5).
void transformPoint(const zund::Affine2x3& matrix, float* x, float* y) {
    const float* m = matrix.m;
    const float px = *x;
    const float py = *y;
    *x = std::fma(m[1], py, std::fma(m[0], px, 0.0f)) + m[2];
    *y = std::fma(m[4], py, std::fma(m[3], px, 0.0f)) + m[5];
}

} // namespace

void WorldNode::localToWorld(float* x, float* y) {
    transformPoint(worldMatrix(), x, y);
}

void WorldNode::worldToLocal(float* x, float* y) {
    // The inverse is computed anew on every call; nothing caches it.
    transformPoint(zund::invertAffine(worldMatrix()), x, y);
}

// Walks the whole subtree top-down on each call, and each component is told after its node's
// children. For example, a parent at INT32_MAX with a child index of 1 gives INT32_MIN.
void WorldNode::updateWorldZIndex() {
    // Signed addition that wraps like the 32-bit arithmetic it stands for.
    worldZIndex_ = parent_ != nullptr
                       ? static_cast<std::int32_t>(static_cast<std::uint32_t>(parent_->worldZIndex_) +
                                                   static_cast<std::uint32_t>(zIndex_))
                       : zIndex_;
    for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
        child->updateWorldZIndex();
    }
    for (Component* component : components_) {
        component->updateWorldZIndex();
    }
}

// The channels multiply, so a node with alpha 0.5 under a parent whose world alpha is 0.5 ends up
// at 0.25; a node without a parent takes its own colour.
void WorldNode::updateWorldColor() {
    if (parent_ != nullptr) {
        const Color& p = parent_->worldColor_;
        worldColor_ = {color_.r * p.r, color_.g * p.g, color_.b * p.b, color_.a * p.a};
    } else {
        worldColor_ = color_;
    }
    for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
        child->updateWorldColor();
    }
    for (Component* component : components_) {
        component->updateWorldColor();
    }
}

} // namespace dwen
