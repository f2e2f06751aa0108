#pragma once

#include "engine/scene/ClassAllocator.h"
#include "engine/scene/VisualComponent.h"

#include <cstdint>

namespace dwen {

class TextureResource;

// Script-supplied triangles kept inline, eight floats per vertex {x, y, r, g, b, a, u, v}.
class MeshComponent final : public VisualComponent {
    DWEN_CLASS_ALLOCATOR(MeshComponent)

public:
    static constexpr std::int32_t kMaxVertices = 1536;
    static constexpr std::int32_t kFloatsPerVertex = 8;

    explicit MeshComponent(COMPONENT_TYPE kind = COMPONENT_TYPE_MESH) : VisualComponent(kind) {}
    ~MeshComponent() override;

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::MESH; }
    // A mesh's table gets no "worldNode".
    zund::Result onAttach(WorldNode*) override { return 0; }
    void getSize(float* width, float* height) const override;
    // min <= local point < max.
    bool containsPoint(float x, float y) const override;

    // Counted; no draw-list move (meshes sort without a texture).
    void setTexture(TextureResource* texture);
    // Copies up to kMaxVertices vertices, then useVertices.
    void setTriangles(const float* vertices, std::int32_t vertexCount);
    // The first vertexCount vertices of the array (filled in place) become the mesh: triangle count =
    // vertices / 3; bounds over x and y starting from lowest = the largest float and highest = the
    // smallest positive normal float, so all-negative values keep a highest of about 0; no vertices give
    // bounds 0.
    void useVertices(std::int32_t vertexCount);
    // Draws nothing; the triangle count, stored vertices and bounds stay.
    void clearVertexCount() { vertexCount_ = 0; }
    float* vertexStorage() { return vertices_; }

    TextureResource* texture() const { return texture_; }
    std::int32_t triangleCount() const { return triangleCount_; }
    std::int32_t vertexCount() const { return vertexCount_; }
    const float* vertices() const { return vertices_; }
    float minX() const { return minX_; }
    float minY() const { return minY_; }
    float maxX() const { return maxX_; }
    float maxY() const { return maxY_; }

private:
    TextureResource* texture_ = nullptr;
    std::int32_t triangleCount_ = 0;
    std::int32_t vertexCount_ = 0;
    float vertices_[kMaxVertices * kFloatsPerVertex] = {};
    // Empty bounds until triangles are given.
    float minX_ = 0.0f;
    float minY_ = 0.0f;
    float maxX_ = 0.0f;
    float maxY_ = 0.0f;
};

} // namespace dwen
