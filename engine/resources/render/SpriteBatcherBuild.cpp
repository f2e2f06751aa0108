// The per-frame vertex build: draw list -> every camera's batches, then the upload of the written ranges.
#include "engine/resources/SpriteResources.h"
#include "engine/resources/render/CameraList.h"
#include "engine/resources/render/Rect.h"
#include "engine/resources/render/Renderer.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/resources/render/VertexLayout.h"
#include "engine/scene/AnimatedSpriteComponent.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/MeshComponent.h"
#include "engine/scene/SpriteComponent.h"
#include "engine/scene/TextureComponent.h"
#include "engine/scene/TilemapComponent.h"

#include <algorithm>
#include <cstring>

namespace dwen::gfx {

namespace {

inline constexpr zund::Result kResultBufferIdleAtUpload = 0x80640008;

// umin, vmin, umax, vmax, width, height, offset x, offset y.
struct Quad {
    float umin;
    float vmin;
    float umax;
    float vmax;
    float width;
    float height;
    float offsetX;
    float offsetY;
};

Quad quadOf(const SpriteFrame& f) {
    return Quad{f.left, f.top, f.right, f.bottom, f.w, f.h, f.originX, f.originY};
}

Point apply(const zund::Affine2x3& m, float x, float y) {
    return Point{m.m[0] * x + m.m[1] * y + m.m[2], m.m[3] * x + m.m[4] * y + m.m[5]};
}

// The 4 x 4 widening of an affine matrix, row-major.
UniformValue matrixUniform(GLint location, const zund::Affine2x3& m) {
    UniformValue value;
    value.type = 4;
    value.location = location;
    const float rows[16] = {m.m[0], m.m[1], 0, m.m[2], m.m[3], m.m[4], 0, m.m[5], 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(value.values, rows, sizeof rows);
    return value;
}

UniformValue vectorUniform(GLint location, std::int32_t type, std::initializer_list<float> values) {
    UniformValue value;
    value.type = type;
    value.location = location;
    std::copy(values.begin(), values.end(), value.values);
    return value;
}

dwen::Color drawColor(const VisualComponent& component) {
    dwen::Color color = component.worldColor();
    if (blendPresetIndex(component.blendPreset()) == BLEND_PREMULTIPLY) {
        color.r *= color.a;
        color.g *= color.a;
        color.b *= color.a;
    }
    return color;
}

bool cameraSees(const CameraComponent& camera, const WorldNode& node) {
    return camera.isRunning() && camera.seesCategory(node.category());
}

Texture* textureOr(TextureResource* texture) {
    Texture* record = textureRecordOf(texture);
    return record != nullptr ? record : &s_whiteTexture;
}

class Builder {
public:
    Builder(SpriteBatcher& batcher, CameraList& cameras) : batcher_(batcher), cameras_(cameras) {}

    void emitSpriteQuad(VisualComponent& component, Texture* texture, const Quad& quad) {
        WorldNode& node = *component.node();
        const zund::Affine2x3& world = node.worldMatrix();
        const Point c0 = apply(world, quad.offsetX, quad.offsetY);
        const Point c1 = apply(world, quad.offsetX + quad.width, quad.offsetY);
        const Point c2 = apply(world, quad.offsetX, quad.offsetY + quad.height);
        const Point c3 = apply(world, quad.offsetX + quad.width, quad.offsetY + quad.height);
        const Rect bounds = computeBoundingRect({c0, c1, c2, c3});
        const dwen::Color color = drawColor(component);
        const BlendState* blend = &batcher_.blendPresets[blendPresetIndex(component.blendPreset())];
        const struct {
            Point p;
            float u;
            float v;
        } vertices[6] = {{c2, quad.umin, quad.vmin}, {c3, quad.umax, quad.vmin}, {c0, quad.umin, quad.vmax},
                         {c0, quad.umin, quad.vmax}, {c3, quad.umax, quad.vmin}, {c1, quad.umax, quad.vmax}};
        for (const CameraEntry& entry : cameras_.entries()) {
            if (!cameraSees(*entry.camera, node) || !Rect::intersects(entry.camera->viewBounds(), bounds)) {
                continue;
            }
            component.setInView(true);
            const VertexSpan span = entry.set->beginBatch(batcher_.spritePipeline, texture, component.samplerState(), blend);
            const std::uint32_t count = std::min<std::uint32_t>(span.free, 6);
            float* out = span.write;
            for (std::uint32_t i = 0; i < count; ++i) {
                const float vertex[8] = {vertices[i].p.x, vertices[i].p.y, vertices[i].u, vertices[i].v,
                                         color.r,         color.g,         color.b,       color.a};
                std::memcpy(out, vertex, sizeof vertex);
                out += 8;
            }
            entry.set->commitVertices(batcher_.spritePipeline, count);
        }
    }

    void emitTilemap(TilemapComponent& tilemap) {
        SpriteSheet* sheet = tilemap.spriteSheet();
        if (sheet == nullptr) {
            return;
        }
        WorldNode& node = *tilemap.node();
        const zund::Affine2x3& world = node.worldMatrix();
        const dwen::Color color = drawColor(tilemap);
        Program& program = batcher_.tilemapProgram;
        const UniformValue uniforms[3] = {
            matrixUniform(program.getUniformLocation("uObjectTransform"), world),
            vectorUniform(program.getUniformLocation("uTileSize"), 1, {tilemap.tileWidth(), tilemap.tileHeight()}),
            vectorUniform(program.getUniformLocation("uColor"), 3, {color.r, color.g, color.b, color.a}),
        };
        Texture* texture = textureOr(sheet->texture());
        const float textureWidth = sheet->textureWidth() > 0 ? static_cast<float>(sheet->textureWidth())
                                                             : static_cast<float>(std::max(texture->width, 1));
        const float textureHeight = sheet->textureHeight() > 0 ? static_cast<float>(sheet->textureHeight())
                                                               : static_cast<float>(std::max(texture->height, 1));
        const float du = tilemap.textureTileWidth() / textureWidth;
        const float dv = tilemap.textureTileHeight() / textureHeight;
        const BlendState* blend = &batcher_.blendPresets[blendPresetIndex(tilemap.blendPreset())];
        for (const CameraEntry& entry : cameras_.entries()) {
            if (!cameraSees(*entry.camera, node)) {
                continue;
            }
            const VertexSpan span = entry.set->beginBatchWithUniforms(batcher_.tilemapPipeline, texture,
                                                                      tilemap.samplerState(), blend, 3, uniforms);
            std::uint32_t written = 0;
            float* out = span.write;
            for (std::int32_t row = 0; row < tilemap.gridHeight() && written < span.free; ++row) {
                for (std::int32_t column = 0; column < tilemap.gridWidth() && written < span.free; ++column) {
                    // Empty cells and indices a replaced sheet no longer has draw nothing.
                    const SpriteFrame* frame = sheet->spriteAt(tilemap.tile(column, row));
                    if (frame == nullptr) {
                        continue;
                    }
                    const float c = static_cast<float>(column);
                    const float r = static_cast<float>(row);
                    const float u = frame->left;
                    const float v = frame->top;
                    const float vertices[6][4] = {{c, r, u, v + dv},         {c + 1, r, u + du, v + dv},
                                                  {c, r + 1, u, v},          {c, r + 1, u, v},
                                                  {c + 1, r, u + du, v + dv}, {c + 1, r + 1, u + du, v}};
                    for (const auto& vertex : vertices) {
                        if (written == span.free) {
                            break;
                        }
                        std::memcpy(out, vertex, sizeof vertex);
                        out += 4;
                        ++written;
                    }
                }
            }
            entry.set->commitVertices(batcher_.tilemapPipeline, written);
        }
    }

    void emitMesh(MeshComponent& mesh) {
        WorldNode& node = *mesh.node();
        const zund::Affine2x3& world = node.worldMatrix();
        float w = 0.0f;
        float h = 0.0f;
        mesh.getSize(&w, &h);
        const Rect bounds = computeBoundingRect({apply(world, -w / 2, -h / 2), apply(world, w / 2, -h / 2),
                                                 apply(world, -w / 2, h / 2), apply(world, w / 2, h / 2)});
        const dwen::Color& color = mesh.worldColor();
        Program& program = batcher_.meshProgram;
        const UniformValue uniforms[2] = {
            matrixUniform(program.getUniformLocation("uWorldTransform"), world),
            vectorUniform(program.getUniformLocation("uMeshColor"), 3, {color.r, color.g, color.b, color.a}),
        };
        const BlendState* blend = &batcher_.blendPresets[blendPresetIndex(mesh.blendPreset())];
        for (const CameraEntry& entry : cameras_.entries()) {
            if (!cameraSees(*entry.camera, node) || !Rect::intersects(entry.camera->viewBounds(), bounds)) {
                continue;
            }
            const VertexSpan span = entry.set->beginBatchWithUniforms(
                batcher_.meshPipeline, textureOr(mesh.texture()), mesh.samplerState(), blend, 2, uniforms);
            const std::uint32_t count = std::min<std::uint32_t>(span.free, static_cast<std::uint32_t>(mesh.vertexCount()));
            float* out = span.write;
            for (std::uint32_t i = 0; i < count; ++i) {
                const float* v = mesh.vertices() + i * MeshComponent::kFloatsPerVertex;
                const float vertex[9] = {v[0], v[1], 0.0f, v[2], v[3], v[4], v[5], v[6], v[7]};
                std::memcpy(out, vertex, sizeof vertex);
                out += 9;
            }
            entry.set->commitVertices(batcher_.meshPipeline, count);
        }
    }

    void emit(VisualComponent& component) {
        switch (component.kind()) {
        case COMPONENT_TYPE_SPRITE: {
            auto& sprite = static_cast<SpriteComponent&>(component);
            emitSpriteQuad(component, textureOr(sprite.sprite() != nullptr ? sprite.sprite()->texture() : nullptr),
                           quadOf(sprite.quad().frame()));
            break;
        }
        case COMPONENT_TYPE_ANIMATED_SPRITE: {
            auto& animated = static_cast<AnimatedSpriteComponent&>(component);
            const SpriteAnimationResource* animation = animated.state().animation;
            TextureResource* texture =
                animation != nullptr && animation->sheet() != nullptr ? animation->sheet()->texture() : nullptr;
            emitSpriteQuad(component, textureOr(texture), quadOf(animated.state().quad.frame()));
            break;
        }
        case COMPONENT_TYPE_TEXTURE: {
            auto& textured = static_cast<TextureComponent&>(component);
            emitSpriteQuad(component, textureOr(textured.texture()),
                           Quad{textured.left(), textured.top(), textured.right(), textured.bottom(), textured.width(),
                                textured.height(), textured.offsetX(), textured.offsetY()});
            break;
        }
        case COMPONENT_TYPE_TILEMAP:
            emitTilemap(static_cast<TilemapComponent&>(component));
            break;
        case COMPONENT_TYPE_MESH:
            emitMesh(static_cast<MeshComponent&>(component));
            break;
        default:
            break;
        }
    }

private:
    SpriteBatcher& batcher_;
    CameraList& cameras_;
};

} // namespace

zund::Result SpriteBatcher::build(CameraList& cameras) {
    for (const CameraEntry& entry : cameras.entries()) {
        BatchSet& set = *entry.set;
        for (std::uint32_t p = 0; p < set.pipelines.size(); ++p) {
            // A build that stopped before its upload left the buffer filling: start it over.
            VertexBuffer& buffer = set.currentBuffer(p);
            buffer.state = 1;
            buffer.dirtyStart = 0;
            buffer.dirtyLength = 0;
            set.pipelines[p].writeBase = buffer.cpuCopy;
            set.pipelines[p].used = 0;
        }
        set.batches.clear();
        set.uniforms.clear();
    }
    Builder builder(*this, cameras);
    for (VisualComponent* component : drawList.entries()) {
        component->setInView(false);
        if (!component->isRunning() || !component->isSelfVisible() || component->node() == nullptr ||
            !component->node()->isShown()) {
            continue;
        }
        builder.emit(*component);
    }
    for (const CameraEntry& entry : cameras.entries()) {
        BatchSet& set = *entry.set;
        for (std::uint32_t p = 0; p < set.pipelines.size(); ++p) {
            VertexBuffer& buffer = set.currentBuffer(p);
            if (buffer.state == VertexBuffer::kStateIdle) {
                return kResultBufferIdleAtUpload;
            }
            if (buffer.dirtyLength != 0 && buffer.name != kNoGlName) {
                glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
                glBufferSubData(GL_ARRAY_BUFFER, buffer.dirtyStart, buffer.dirtyLength, buffer.cpuCopy + buffer.dirtyStart);
            }
            buffer.state = VertexBuffer::kStateIdle;
        }
    }
    return 0;
}

zund::Result SpriteBatcher::releaseBuffers(BatchSet& set) {
    zund::Result first = 0;
    for (BatchPipeline& pipeline : set.pipelines) {
        for (VertexBuffer& buffer : pipeline.buffers) {
            const zund::Result result = buffer.release();
            if (zund::IsFailure(result) && first == 0) {
                first = result;
            }
        }
    }
    return first;
}

} // namespace dwen::gfx
