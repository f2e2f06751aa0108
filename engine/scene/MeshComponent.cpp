/*
 * Implements a textured triangle mesh. Vertices are copied into a fixed-capacity array and their
 * bounding box is recomputed, and size and hit queries use only that box. The texture is
 * reference-counted and released on destruction.
 */
#include "engine/scene/MeshComponent.h"

#include "engine/resources/TextureResource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace dwen {

MeshComponent::~MeshComponent() {
    Resource::release(texture_);
}

// The truncated absolute extents on both sides are added; for example, x from -3.7 to 5.2 gives 3
// + 5 = 8.
void MeshComponent::getSize(float* width, float* height) const {
    *width = std::fabs(std::trunc(minX_)) + std::fabs(std::trunc(maxX_));
    *height = std::fabs(std::trunc(minY_)) + std::fabs(std::trunc(maxY_));
}

bool MeshComponent::containsPoint(float x, float y) const {
    // A point is tested only when toLocal can map it, and the box is half-open on its upper sides.
    return toLocal(&x, &y) && x >= minX_ && x < maxX_ && y >= minY_ && y < maxY_;
}

void MeshComponent::setTexture(TextureResource* texture) {
    if (texture == texture_) {
        return;
    }
    Resource::addRef(texture);
    Resource::release(texture_);
    texture_ = texture;
}

void MeshComponent::setTriangles(const float* vertices, std::int32_t vertexCount) {
    // Counts are clamped to 0..kMaxVertices, so extra vertices are dropped and a negative count
    // copies nothing.
    vertexCount = std::clamp(vertexCount, 0, kMaxVertices);
    if (vertexCount > 0) {
        std::memcpy(vertices_, vertices, static_cast<std::size_t>(vertexCount) * kFloatsPerVertex * sizeof(float));
    }
    useVertices(vertexCount);
}

void MeshComponent::useVertices(std::int32_t vertexCount) {
    vertexCount = std::clamp(vertexCount, 0, kMaxVertices);
    float lowestX = std::numeric_limits<float>::max();
    float lowestY = lowestX;
    float highestX = std::numeric_limits<float>::min();
    float highestY = highestX;
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        const float x = vertices_[i * kFloatsPerVertex];
        const float y = vertices_[i * kFloatsPerVertex + 1];
        lowestX = x < lowestX ? x : lowestX;
        highestX = x > highestX ? x : highestX;
        lowestY = y < lowestY ? y : lowestY;
        highestY = y > highestY ? y : highestY;
    }
    if (vertexCount == 0) {
        // Nothing drawn has no size (not the starting extremes).
        lowestX = lowestY = highestX = highestY = 0.0f;
    }
    vertexCount_ = vertexCount;
    // Leftover vertices beyond a multiple of three are counted but form no triangle; for example,
    // 7 vertices give 2 triangles.
    triangleCount_ = vertexCount / 3;
    minX_ = lowestX;
    minY_ = lowestY;
    maxX_ = highestX;
    maxY_ = highestY;
}

} // namespace dwen
