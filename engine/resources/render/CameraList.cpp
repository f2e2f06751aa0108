/*
 * Keeps one batch set per started camera, sorted by the camera's order. The sprite batcher writes
 * vertices through beginBatch and commitVertices; drawCameras then walks each set's batches. Every
 * set has three pipelines whose indices are stored back into the global sprite batcher. Each
 * pipeline holds two vertex buffers, and flipBuffers alternates between them using the set's
 * currentIndex. Sets are heap-owned by the list: they are released and deleted on removal and in
 * the destructor.
 */
#include "engine/resources/render/CameraList.h"

#include "base/Allocator.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/resources/render/VertexLayout.h"
#include "engine/scene/CameraComponent.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace dwen::gfx {

CameraList* g_cameraList = nullptr;

zund::Result BatchSet::addPipeline(std::uint32_t capacity, const VertexLayout* layout, Program* program, GLenum mode,
                                   std::uint32_t* index) {
    // The pipeline is appended and its index reported before any buffer is made, so after a
    // failure it stays in the set with whatever buffers were already created.
    pipelines.emplace_back();
    BatchPipeline& pipeline = pipelines.back();
    pipeline.capacity = capacity;
    pipeline.layout = layout;
    pipeline.program = program;
    pipeline.primitiveMode = mode;
    *index = static_cast<std::uint32_t>(pipelines.size() - 1);
    // Each buffer holds capacity whole vertices. For example, 600 vertices with a 36-byte stride
    // give 21,600 bytes per buffer, and there are two buffers.
    const std::uint32_t bytes = capacity * static_cast<std::uint32_t>(layout->stride);
    for (VertexBuffer& buffer : pipeline.buffers) {
        const zund::Result result = buffer.create(bytes, nullptr);
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    return 0;
}

VertexSpan BatchSet::beginBatch(std::uint32_t pipeline, Texture* texture, const SamplerState* sampler,
                                const BlendState* blend) {
    BatchPipeline& p = pipelines[pipeline];
    // A batch carrying uniforms is never extended, so its uniform values apply only to its own
    // vertices.
    const bool continues = !batches.empty() && batches.back().pipeline == pipeline &&
                           batches.back().texture == texture && batches.back().samplerState == sampler &&
                           batches.back().blendState == blend && batches.back().uniformCount == 0;
    if (!continues) {
        DrawBatch batch;
        batch.pipeline = pipeline;
        batch.texture = texture;
        batch.samplerState = sampler;
        batch.blendState = blend;
        batch.firstVertex = p.used;
        batches.push_back(batch);
    }
    const auto stride = static_cast<std::uint32_t>(p.layout->stride);
    // Free space counts vertices, not bytes. With capacity 600 and 120 used, 480 are free, and
    // writing starts 120 strides past writeBase.
    return VertexSpan{p.capacity - p.used, reinterpret_cast<float*>(p.writeBase + p.used * stride)};
}

VertexSpan BatchSet::beginBatchWithUniforms(std::uint32_t pipeline, Texture* texture, const SamplerState* sampler,
                                            const BlendState* blend, std::uint32_t uniformCount,
                                            const UniformValue* values) {
    BatchPipeline& p = pipelines[pipeline];
    DrawBatch batch;
    batch.pipeline = pipeline;
    batch.texture = texture;
    batch.samplerState = sampler;
    batch.blendState = blend;
    batch.firstVertex = p.used;
    batch.firstUniform = static_cast<std::uint32_t>(uniforms.size());
    batch.uniformCount = uniformCount;
    // The values are copied into the set, so the caller's array need not outlive the call. The
    // batch finds them through firstUniform and uniformCount.
    uniforms.insert(uniforms.end(), values, values + uniformCount);
    batches.push_back(batch);
    const auto stride = static_cast<std::uint32_t>(p.layout->stride);
    return VertexSpan{p.capacity - p.used, reinterpret_cast<float*>(p.writeBase + p.used * stride)};
}

void BatchSet::commitVertices(std::uint32_t pipeline, std::uint32_t count) {
    BatchPipeline& p = pipelines[pipeline];
    VertexBuffer& buffer = currentBuffer(pipeline);
    const auto stride = static_cast<std::uint32_t>(p.layout->stride);
    const std::uint32_t start = p.used * stride;
    const std::uint32_t end = start + count * stride;
    // The dirty range grows to cover both the old range and the new one. For example, an old range
    // of 0 to 360 bytes plus 6 vertices of 36 bytes written at used 20 (bytes 720 to 936) gives a
    // dirty range of 0 to 936.
    if (buffer.dirtyLength == 0) {
        buffer.dirtyStart = start;
        buffer.dirtyLength = end - start;
    } else {
        const std::uint32_t low = std::min(buffer.dirtyStart, start);
        const std::uint32_t high = std::max(buffer.dirtyStart + buffer.dirtyLength, end);
        buffer.dirtyStart = low;
        buffer.dirtyLength = high - low;
    }
    if (!batches.empty()) {
        // The count goes to the last batch, so vertices must be committed before the next
        // beginBatch call.
        batches.back().vertexCount += count;
    }
    // used never exceeds capacity, even if count does.
    p.used = std::min(p.capacity, p.used + count);
}

CameraList::~CameraList() {
    for (CameraEntry& entry : entries_) {
        SpriteBatcher::releaseBuffers(*entry.set);
        delete entry.set;
    }
}

zund::Result CameraList::addCamera(CameraComponent* camera) {
    // Without a sprite batcher, the camera is reported as added but gets no entry.
    if (g_spriteBatcher == nullptr) {
        return 0;
    }
    SpriteBatcher& batcher = *g_spriteBatcher;
    auto* set = new (std::nothrow) BatchSet();
    if (set == nullptr) {
        return zund::kResultOutOfMemory;
    }
    // Six vertices per quad make two triangles. Each call also rewrites the batcher's pipeline
    // index, which is 0, 1 or 2 for every set because the pipelines are always added in this
    // order.
    zund::Result result = set->addPipeline(spriteQuads_ * 6, &batcher.spriteLayout, &batcher.spriteProgram,
                                           GL_TRIANGLES, &batcher.spritePipeline);
    if (zund::IsSuccess(result)) {
        result = set->addPipeline(tileQuads_ * 6, &batcher.tilemapLayout, &batcher.tilemapProgram, GL_TRIANGLES,
                                  &batcher.tilemapPipeline);
    }
    if (zund::IsSuccess(result)) {
        // Mesh pipelines get 512 vertices for each mesh.
        result = set->addPipeline(meshes_ * 512, &batcher.meshLayout, &batcher.meshProgram, GL_TRIANGLES,
                                  &batcher.meshPipeline);
    }
    if (zund::IsFailure(result)) {
        // A partly built set is released and freed here, so a failed add leaves the list
        // unchanged.
        SpriteBatcher::releaseBuffers(*set);
        delete set;
        return result;
    }
    entries_.push_back(CameraEntry{set, camera});
    sort();
    return 0;
}

zund::Result CameraList::removeCamera(CameraComponent* camera) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [camera](const CameraEntry& entry) { return entry.camera == camera; });
    if (found == entries_.end()) {
        return 0;
    }
    // The entry is dropped and freed even when releasing its buffers fails; that failure is still
    // returned.
    const zund::Result result = SpriteBatcher::releaseBuffers(*found->set);
    delete found->set;
    entries_.erase(found);
    return result;
}

void CameraList::sort() {
    // std::sort is not stable, so cameras with equal order can come out in either relative order.
    std::sort(entries_.begin(), entries_.end(),
              [](const CameraEntry& a, const CameraEntry& b) { return a.camera->order() < b.camera->order(); });
}

void CameraList::flipBuffers() {
    for (CameraEntry& entry : entries_) {
        // The index alternates between 0 and 1.
        entry.set->currentIndex = (entry.set->currentIndex + 1) & 1u;
    }
}

zund::Result createCameraList(std::uint32_t spriteQuads, std::uint32_t tileQuads, std::uint32_t meshes,
                              std::uint32_t reserved) {
    if (g_cameraList != nullptr) {
        // A second create keeps the existing list and its sizes, and reports success.
        return 0;
    }
    g_cameraList = new (std::nothrow) CameraList(spriteQuads, tileQuads, meshes, reserved);
    return g_cameraList != nullptr ? 0 : zund::kResultOutOfMemory;
}

zund::Result destroyCameraList() {
    if (g_cameraList == nullptr) {
        return 0;
    }
    zund::Result first = 0;
    for (const CameraEntry& entry : g_cameraList->entries()) {
        const zund::Result result = SpriteBatcher::releaseBuffers(*entry.set);
        // Releasing continues after a failure; only the first failure is kept.
        if (zund::IsFailure(result) && first == 0) {
            first = result;
        }
    }
    delete g_cameraList;
    g_cameraList = nullptr;
    return first;
}

} // namespace dwen::gfx
