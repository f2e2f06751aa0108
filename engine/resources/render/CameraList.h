#pragma once

#include "base/Result.h"
#include "engine/resources/render/BlendState.h"
#include "engine/resources/render/SamplerState.h"
#include "engine/resources/render/VertexBuffer.h"
#include "engine/scene/Containers.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace dwen {
class CameraComponent;
}

namespace dwen::gfx {

struct Program;
struct Texture;
struct VertexLayout;

// One uniform value of a batch: 0 float, 1 vec2, 2 vec3, 3 vec4, 4 mat4 (row-major).
struct UniformValue {
    std::int32_t type = 0;
    GLint location = -1;
    float values[16] = {};
};

// Two double-buffered vertex buffers of one program and layout.
struct BatchPipeline {
    std::uint32_t capacity = 0;
    const VertexLayout* layout = nullptr;
    Program* program = nullptr;
    GLenum primitiveMode = GL_TRIANGLES;
    VertexBuffer buffers[2];
    std::uint8_t* writeBase = nullptr;
    std::uint32_t used = 0;
};

// Consecutive vertices drawn with one texture, sampler, blend state and set of uniforms.
struct DrawBatch {
    std::uint32_t pipeline = 0;
    Texture* texture = nullptr;
    const SamplerState* samplerState = nullptr;
    // Null: the pipeline's current buffer.
    VertexBuffer* vertexBuffer = nullptr;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    const BlendState* blendState = nullptr;
    std::uint32_t firstUniform = 0;
    std::uint32_t uniformCount = 0;
};

// Where the next vertices of a pipeline go.
struct VertexSpan {
    std::uint32_t free = 0;
    float* write = nullptr;
};

// A started camera's pipelines and this frame's batches.
struct BatchSet {
    // Appends a pipeline with both buffers (capacity x stride bytes each); the first failing creation.
    zund::Result addPipeline(std::uint32_t capacity, const VertexLayout* layout, Program* program, GLenum mode,
                             std::uint32_t* index);
    // Continues the last batch when pipeline, texture, sampler and blend state match; else a new one.
    VertexSpan beginBatch(std::uint32_t pipeline, Texture* texture, const SamplerState* sampler,
                          const BlendState* blend);
    // Always a new batch, with its uniform values.
    VertexSpan beginBatchWithUniforms(std::uint32_t pipeline, Texture* texture, const SamplerState* sampler,
                                      const BlendState* blend, std::uint32_t uniformCount, const UniformValue* values);
    // Accounts for `count` vertices written at the write pointer.
    void commitVertices(std::uint32_t pipeline, std::uint32_t count);
    VertexBuffer& currentBuffer(std::uint32_t pipeline) { return pipelines[pipeline].buffers[currentIndex]; }

    Vector<BatchPipeline> pipelines;
    std::uint32_t currentIndex = 0;
    Vector<DrawBatch> batches;
    Vector<UniformValue> uniforms;
};

struct CameraEntry {
    BatchSet* set;
    CameraComponent* camera;
};

// The started cameras by ascending order, each with its batch set.
class CameraList {
public:
    CameraList(std::uint32_t spriteQuads, std::uint32_t tileQuads, std::uint32_t meshes, std::uint32_t reserved)
        : spriteQuads_(spriteQuads), tileQuads_(tileQuads), meshes_(meshes), reserved_(reserved) {}
    ~CameraList();

    // A batch set with the sprite, tilemap and mesh pipelines; then the list is re-sorted.
    zund::Result addCamera(CameraComponent* camera);
    // Releases the camera's buffers and drops its entry; nothing for a camera not listed.
    zund::Result removeCamera(CameraComponent* camera);
    // After an order change.
    void sort();
    // Flips every set's current buffer index.
    void flipBuffers();

    const Vector<CameraEntry>& entries() const { return entries_; }
    std::uint32_t spriteQuads() const { return spriteQuads_; }

private:
    Vector<CameraEntry> entries_;
    std::uint32_t spriteQuads_;
    std::uint32_t tileQuads_;
    std::uint32_t meshes_;
    std::uint32_t reserved_;
};

extern CameraList* g_cameraList;
// 0x80000007 without memory; nothing when the list exists.
zund::Result createCameraList(std::uint32_t spriteQuads, std::uint32_t tileQuads, std::uint32_t meshes,
                              std::uint32_t reserved);
// Releases every entry's buffers (the first failure is returned) and frees the list.
zund::Result destroyCameraList();

} // namespace dwen::gfx
