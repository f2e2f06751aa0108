#include "engine/scene/MeshComponent.h"

#include "engine/resources/TextureResource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dwen {

MeshComponent::~MeshComponent() {
    Resource::release(texture_);
}

void MeshComponent::getSize(float* width, float* height) const {
    *width = std::fabs(std::trunc(minX_)) + std::fabs(std::trunc(maxX_));
    *height = std::fabs(std::trunc(minY_)) + std::fabs(std::trunc(maxY_));
}

bool MeshComponent::containsPoint(float x, float y) const {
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
    vertexCount = std::clamp(vertexCount, 0, kMaxVertices);
    if (vertexCount > 0) {
        std::memcpy(vertices_, vertices, static_cast<std::size_t>(vertexCount) * kFloatsPerVertex * sizeof(float));
    }
    vertexCount_ = vertexCount;
    triangleCount_ = vertexCount / 3;
    minX_ = minY_ = maxX_ = maxY_ = 0.0f;
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        const float x = vertices_[i * kFloatsPerVertex];
        const float y = vertices_[i * kFloatsPerVertex + 1];
        if (i == 0) {
            minX_ = maxX_ = x;
            minY_ = maxY_ = y;
        } else {
            minX_ = std::min(minX_, x);
            maxX_ = std::max(maxX_, x);
            minY_ = std::min(minY_, y);
            maxY_ = std::max(maxY_, y);
        }
    }
}

} // namespace dwen
