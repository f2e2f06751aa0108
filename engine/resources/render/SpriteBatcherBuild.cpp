// The per-frame vertex build: draw list -> every camera's batches, then the upload of the written ranges.
#include "engine/resources/SpriteResources.h"
#include "engine/resources/render/CameraList.h"
#include "engine/resources/render/Rect.h"
#include "engine/resources/render/Renderer.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/resources/render/VertexLayout.h"
#include "engine/scene/AnimatedSpriteComponent.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/MeshComponent.h"
#include "engine/scene/SpriteComponent.h"
#include "engine/scene/TextureComponent.h"
#include "engine/scene/TilemapComponent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dwen::gfx {

namespace {

// build returns this when a current buffer is already idle as the upload starts; the remaining
// buffers are then neither uploaded nor marked idle.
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

// Maps the frame's edges to texture coordinates (left and top as the minima), its size to the quad
// size and its origin to the corner offset from the node.
Quad quadOf(const SpriteFrame& f) {
    return Quad{f.left, f.top, f.right, f.bottom, f.w, f.h, f.originX, f.originY};
}

// Row-major 2x3 affine: m[0..2] produce x and m[3..5] produce y, so m[2] and m[5] are the
// translation.
Point apply(const zund::Affine2x3& m, float x, float y) {
    return Point{m.m[0] * x + m.m[1] * y + m.m[2], m.m[3] * x + m.m[4] * y + m.m[5]};
}

// The 4 x 4 widening of an affine matrix, row-major.
UniformValue matrixUniform(GLint location, const zund::Affine2x3& m) {
    UniformValue value;
    value.type = 4;
    value.location = location;
    // z passes through unchanged and the translation sits in the fourth column; for a pure move by
    // (5, 7) the rows are 1 0 0 5, 0 1 0 7, 0 0 1 0, 0 0 0 1.
    const float rows[16] = {m.m[0], m.m[1], 0, m.m[2], m.m[3], m.m[4], 0, m.m[5], 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(value.values, rows, sizeof rows);
    return value;
}

UniformValue vectorUniform(GLint location, std::int32_t type, std::initializer_list<float> values) {
    UniformValue value;
    value.type = type;
    value.location = location;
    // Copies exactly as many floats as given, which must fit in value.values; this function writes
    // no other slot.
    std::copy(values.begin(), values.end(), value.values);
    return value;
}

dwen::Color drawColor(const VisualComponent& component) {
    dwen::Color color = component.worldColor();
    // Only the premultiply preset premultiplies; other presets keep the world colour. Example: (1,
    // 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
    if (blendPresetIndex(component.blendPreset()) == BLEND_PREMULTIPLY) {
        color.r *= color.a;
        color.g *= color.a;
        color.b *= color.a;
    }
    return color;
}

dwen::Color modulate(const dwen::Color& color, const std::array<float, 4>& by) {
    return dwen::Color{color.r * by[0], color.g * by[1], color.b * by[2], color.a * by[3]};
}

dwen::Color premultiplied(dwen::Color color) {
    color.r *= color.a;
    color.g *= color.a;
    color.b *= color.a;
    return color;
}

dwen::Color lerp(const dwen::Color& a, const dwen::Color& b, float t) {
    return dwen::Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The sprite resource an inline image's segment names through the label's variables, or null.
const SpriteResource* inlineSpriteOf(const LabelComponent& label, const InlineImage& image) {
    // The id's top bit marks a segment reference and its low 31 bits are the segment index, so
    // 0x80000002 names segment 2; an id without the top bit yields null.
    const std::uint32_t index = image.metrics.id & 0x7FFFFFFFu;
    if ((image.metrics.id & 0x80000000u) == 0 || index >= label.segments.size() || g_textVariables == nullptr) {
        return nullptr;
    }
    const ExplodedStringPart& part = label.segments[index];
    if (part.kind != ExplodedStringPart::Variable) {
        return nullptr;
    }
    // The variable's name is looked up together with the label's local variables; only resource
    // values go further.
    const TextVariableValue& value = g_textVariables->lookup(part.text, label.localVariables);
    if (value.kind != TextVariableValue::ResourceValue) {
        return nullptr;
    }
    return dynamic_cast<const SpriteResource*>(value.resource);
}

bool cameraSees(const CameraComponent& camera, const WorldNode& node) {
    return camera.isRunning() && camera.seesCategory(node.category());
}

Texture* textureOr(TextureResource* texture) {
    // A missing texture record falls back to the shared white texture, so the component still
    // draws.
    Texture* record = textureRecordOf(texture);
    return record != nullptr ? record : &s_whiteTexture;
}

// Writes one frame's vertices. Each emit call turns a component into vertices for every camera
// whose batch set sees it, opening a batch through that set and committing the number of vertices
// written. The Builder holds only references to the batcher (programs, presets, pipeline indices)
// and to the camera list.
class Builder {
public:
    Builder(SpriteBatcher& batcher, CameraList& cameras) : batcher_(batcher), cameras_(cameras) {}

    // `marks`: whether drawing sets the component's in-view flag (a label's inline images do not).
    void emitSpriteQuad(VisualComponent& component, Texture* texture, const Quad& quad, bool marks = true) {
        WorldNode& node = *component.node();
        const zund::Affine2x3& world = node.worldMatrix();
        // The corners are the local quad rectangle starting at the offset, mapped through the
        // world matrix; c0 is the offset corner and c3 the opposite one.
        const Point c0 = apply(world, quad.offsetX, quad.offsetY);
        const Point c1 = apply(world, quad.offsetX + quad.width, quad.offsetY);
        const Point c2 = apply(world, quad.offsetX, quad.offsetY + quad.height);
        const Point c3 = apply(world, quad.offsetX + quad.width, quad.offsetY + quad.height);
        const Rect bounds = computeBoundingRect({c0, c1, c2, c3});
        const dwen::Color color = drawColor(component);
        // The component's preset selects one of the batcher's own blend states.
        const BlendState* blend = &batcher_.blendPresets[blendPresetIndex(component.blendPreset())];
        // Two triangles, c2-c3-c0 and c0-c3-c1. v runs against y, so the offset corner c0 takes
        // vmax, and c2, one height further along y, takes vmin.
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
            // The flag is set only for cameras that pass both tests, so a component culled by
            // every camera keeps the false value set at the start of build.
            if (marks) {
                component.setInView(true);
            }
            // The span's write pointer and free count bound what may be written for this pipeline,
            // texture, sampler and blend.
            const VertexSpan span = entry.set->beginBatch(batcher_.spritePipeline, texture, component.samplerState(), blend);
            // Only the span's free vertices are written and committed; with 4 free, the first
            // triangle and one vertex of the second go in.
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
        // These uniforms go with the batch in this order: world matrix, tile size (2 floats),
        // colour (4 floats).
        const UniformValue uniforms[3] = {
            matrixUniform(program.getUniformLocation("uObjectTransform"), world),
            vectorUniform(program.getUniformLocation("uTileSize"), 1, {tilemap.tileWidth(), tilemap.tileHeight()}),
            vectorUniform(program.getUniformLocation("uColor"), 3, {color.r, color.g, color.b, color.a}),
        };
        Texture* texture = textureOr(sheet->texture());
        // The sheet's declared texture size wins. When that size is 0 or less, the texture's own
        // size is used, clamped to at least 1 so the division below cannot divide by zero.
        const float textureWidth = sheet->textureWidth() > 0 ? static_cast<float>(sheet->textureWidth())
                                                             : static_cast<float>(std::max(texture->width, 1));
        const float textureHeight = sheet->textureHeight() > 0 ? static_cast<float>(sheet->textureHeight())
                                                               : static_cast<float>(std::max(texture->height, 1));
        // One tile's extent in texture coordinates: a 16-pixel tile on a 256-pixel texture gives
        // 0.0625.
        const float du = tilemap.textureTileWidth() / textureWidth;
        const float dv = tilemap.textureTileHeight() / textureHeight;
        const BlendState* blend = &batcher_.blendPresets[blendPresetIndex(tilemap.blendPreset())];
        for (const CameraEntry& entry : cameras_.entries()) {
            // Tilemaps are not culled against the camera's view, only by category and running
            // state.
            if (!cameraSees(*entry.camera, node)) {
                continue;
            }
            const VertexSpan span = entry.set->beginBatchWithUniforms(batcher_.tilemapPipeline, texture,
                                                                      tilemap.samplerState(), blend, 3, uniforms);
            std::uint32_t written = 0;
            float* out = span.write;
            // Cells are walked row by row until the span is full; a full span ends both loops, so
            // later cells are dropped for this camera.
            for (std::int32_t row = 0; row < tilemap.gridHeight() && written < span.free; ++row) {
                for (std::int32_t column = 0; column < tilemap.gridWidth() && written < span.free; ++column) {
                    // Empty cells and indices a replaced sheet no longer has draw nothing.
                    const SpriteFrame* frame = sheet->spriteAt(tilemap.tile(column, row));
                    if (frame == nullptr) {
                        continue;
                    }
                    // Positions are in cell units, from (column, row) to (column + 1, row + 1);
                    // the world matrix and tile size reach the shader as uniforms instead.
                    const float c = static_cast<float>(column);
                    const float r = static_cast<float>(row);
                    const float u = frame->left;
                    const float v = frame->top;
                    // v runs against the row: the cell's low row edge takes the frame's top plus
                    // dv, and its high row edge takes the top.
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
        // The stored local bounds, wherever they lie around the node.
        const Rect bounds = computeBoundingRect(
            {apply(world, mesh.minX(), mesh.minY()), apply(world, mesh.maxX(), mesh.minY()),
             apply(world, mesh.minX(), mesh.maxY()), apply(world, mesh.maxX(), mesh.maxY())});
        // The mesh colour goes as a uniform without the premultiply step that drawColor applies to
        // quads.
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
            // The vertex count is clipped to the span's room, so a mesh larger than the remaining
            // space is cut short for this camera.
            const std::uint32_t count = std::min<std::uint32_t>(span.free, static_cast<std::uint32_t>(mesh.vertexCount()));
            float* out = span.write;
            for (std::uint32_t i = 0; i < count; ++i) {
                const float* v = mesh.vertices() + i * MeshComponent::kFloatsPerVertex;
                // Source vertices are read with stride kFloatsPerVertex. A z of 0 is inserted
                // after x and y to fill the 3-float position, followed by colour and then texture
                // coordinates: 9 floats in all.
                const float vertex[9] = {v[0], v[1], 0.0f, v[2], v[3], v[4], v[5], v[6], v[7]};
                std::memcpy(out, vertex, sizeof vertex);
                out += 9;
            }
            entry.set->commitVertices(batcher_.meshPipeline, count);
        }
    }

    // The layout's glyphs through M = world * {scale, scale * offset}, in gradient colours, the lines outside
    // each camera's view left out.
    void emitText(const LabelComponent& label, Texture* page, float offsetX, float offsetY, const dwen::Color& color,
                  const std::array<float, 4>& topColor, const std::array<float, 4>& bottomColor) {
        const TextLayout& layout = label.layout;
        // No layout entries or no font means no vertices for any camera.
        if (layout.entries.empty() || layout.font == nullptr) {
            return;
        }
        WorldNode& node = *label.node();
        // Scales by textScale and moves by the scaled offset before the world matrix applies, so
        // an offset of (3, 0) at scale 2 moves the text 6 local units.
        const zund::Affine2x3 text = {{label.textScaleX, 0.0f, label.textScaleX * offsetX, 0.0f, label.textScaleY,
                                       label.textScaleY * offsetY}};
        const zund::Affine2x3 m = zund::multiplyAffine(node.worldMatrix(), text);
        // The inverse carries each camera's view back into text space, where the width and line
        // checks are made.
        const zund::Affine2x3 inverse = zund::invertAffine(m);
        // Both gradient ends are tinted by the label colour and premultiplied, to match the fixed
        // premultiply blend used below.
        const dwen::Color top = premultiplied(modulate(color, topColor));
        const dwen::Color bottom = premultiplied(modulate(color, bottomColor));
        const float pageWidth = static_cast<float>(std::max(page->width, 1));
        const float pageHeight = static_cast<float>(std::max(page->height, 1));
        const BlendState* blend = &batcher_.blendPresets[BLEND_PREMULTIPLY];
        const std::int32_t step = layout.font->lineHeight + layout.lineSpacing;
        const std::int32_t lineCount = std::min<std::int32_t>(layout.lineCount, static_cast<std::int32_t>(layout.lines.size()));
        for (const CameraEntry& entry : cameras_.entries()) {
            if (!cameraSees(*entry.camera, node)) {
                continue;
            }
            // The view's corners in text space, bounded again because the inverse may rotate or
            // shear them.
            const Rect& view = entry.camera->viewBounds();
            const Rect local = computeBoundingRect({apply(inverse, view.minX, view.minY), apply(inverse, view.maxX, view.minY),
                                                    apply(inverse, view.minX, view.maxY), apply(inverse, view.maxX, view.maxY)});
            // A scale of 0 has no inverse: nothing of the text has a size to draw.
            if (!std::isfinite(local.minX) || !std::isfinite(local.minY) || !std::isfinite(local.maxX) ||
                !std::isfinite(local.maxY)) {
                continue;
            }
            // The layout spans x from xOffset to xOffset + width; a view wholly to the left or
            // right of it skips this camera.
            if (static_cast<float>(layout.xOffset) > local.maxX ||
                static_cast<float>(layout.xOffset + layout.width) < local.minX) {
                continue;
            }
            std::size_t first = 0;
            std::size_t end = layout.entries.size();
            // A line step <= 0 (a negative line-height offset) turns line culling off.
            if (step > 0) {
                const double above = std::trunc((static_cast<double>(layout.yOffset) - local.maxY) / step);
                if (above > 0) {
                    // When every line lies above the view, this camera gets nothing.
                    if (above >= lineCount) {
                        continue;
                    }
                    first = layout.lines[static_cast<std::size_t>(above)].firstEntry;
                }
                const double below =
                    std::trunc((local.minY - (static_cast<double>(layout.yOffset) - layout.height)) / step);
                if (below > 0) {
                    if (below >= lineCount) {
                        continue;
                    }
                    end = layout.lines[static_cast<std::size_t>(lineCount - static_cast<std::int32_t>(below))].firstEntry;
                }
            }
            if (first >= end) {
                continue;
            }
            // Glyph quads go through the sprite pipeline with the font page as texture and the
            // premultiply blend state for every label.
            const VertexSpan span = entry.set->beginBatch(batcher_.spritePipeline, page, label.samplerState(), blend);
            std::uint32_t written = 0;
            float* out = span.write;
            for (std::size_t i = first; i < end && written < span.free; ++i) {
                const TextLayoutEntry& glyph = layout.entries[i];
                // emitLabel draws inline images as sprite quads, and an entry without a glyph has
                // nothing to draw.
                if (glyph.inlineImage >= 0 || glyph.glyph == nullptr) {
                    continue;
                }
                const float x0 = static_cast<float>(glyph.x);
                const float y0 = static_cast<float>(glyph.y);
                const float x1 = x0 + static_cast<float>(glyph.width);
                const float y1 = y0 + static_cast<float>(glyph.height);
                // Page pixels become 0..1 coordinates: a glyph at x 32 with width 16 on a 128-wide
                // page gives u from 0.25 to 0.375.
                const float umin = static_cast<float>(glyph.glyph->x) / pageWidth;
                const float umax = static_cast<float>(glyph.glyph->x + glyph.glyph->width) / pageWidth;
                const float vmin = static_cast<float>(glyph.glyph->y) / pageHeight;
                const float vmax = static_cast<float>(glyph.glyph->y + glyph.glyph->height) / pageHeight;
                const dwen::Color upper = lerp(top, bottom, glyph.glyph->topFraction);
                const dwen::Color lower = lerp(top, bottom, glyph.glyph->bottomFraction);
                // The glyph's y1 edge is the quad's top edge; it takes vmin and the upper colour.
                const Point tl = apply(m, x0, y1);
                const Point tr = apply(m, x1, y1);
                const Point bl = apply(m, x0, y0);
                const Point br = apply(m, x1, y0);
                const struct {
                    Point p;
                    float u;
                    float v;
                    const dwen::Color* c;
                } vertices[6] = {{tl, umin, vmin, &upper}, {tr, umax, vmin, &upper}, {bl, umin, vmax, &lower},
                                 {bl, umin, vmax, &lower}, {tr, umax, vmin, &upper}, {br, umax, vmax, &lower}};
                for (const auto& v : vertices) {
                    // A full span ends this glyph here and the outer condition stops the rest, so
                    // later glyphs are dropped for this camera.
                    if (written == span.free) {
                        break;
                    }
                    const float vertex[8] = {v.p.x, v.p.y, v.u, v.v, v.c->r, v.c->g, v.c->b, v.c->a};
                    std::memcpy(out, vertex, sizeof vertex);
                    out += 8;
                    ++written;
                }
            }
            entry.set->commitVertices(batcher_.spritePipeline, written);
        }
    }

    // Shadow pass, text in its gradient, then the inline images through the node's world matrix.
    void emitLabel(LabelComponent& label) {
        FontResource* font = label.font();
        // A label without a font, or whose layout build fails, draws neither text nor inline
        // images.
        if (font == nullptr || zund::IsFailure(label.layout.build())) {
            return;
        }
        Texture* page = &font->page();
        const dwen::Color& color = label.worldColor();
        // The shadow is written before the text, so it comes earlier in each camera's batches. It
        // uses the shadow colour for both gradient ends and is shifted by the shadow offset on top
        // of the text offset.
        if (label.shadow) {
            emitText(label, page, label.textOffsetX + label.shadowOffsetX, label.textOffsetY + label.shadowOffsetY, color,
                     label.shadowColor, label.shadowColor);
        }
        emitText(label, page, label.textOffsetX, label.textOffsetY, color, label.topColor, label.bottomColor);
        // Inline images are placed at their layout entry through the node's world matrix alone,
        // without the text scale or offset.
        for (const TextLayoutEntry& entry : label.layout.entries) {
            if (entry.inlineImage < 0 || static_cast<std::size_t>(entry.inlineImage) >= label.layout.inlineImages.size()) {
                continue;
            }
            const SpriteResource* sprite = inlineSpriteOf(label, label.layout.inlineImages[entry.inlineImage]);
            if (sprite == nullptr) {
                continue;
            }
            const SpriteFrame& f = sprite->frame();
            // The frame's source offset, scaled by the frame's size and scale, shifts the image
            // from the entry's position; marks is false, so inline images leave the label's
            // in-view flag alone.
            emitSpriteQuad(label, textureOr(sprite->texture()),
                           Quad{f.left, f.top, f.right, f.bottom, f.w, f.h,
                                static_cast<float>(entry.x) + f.sourceOffsetX * f.w * f.scaleX,
                                static_cast<float>(entry.y) + f.sourceOffsetY * f.h * f.scaleY},
                           false);
        }
    }

    void emit(VisualComponent& component) {
        switch (component.kind()) {
        case COMPONENT_TYPE_SPRITE: {
            auto& sprite = static_cast<SpriteComponent&>(component);
            // A sprite component without a sprite resource still draws its quad, using the white
            // texture.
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
        case COMPONENT_TYPE_LABEL:
            emitLabel(static_cast<LabelComponent&>(component));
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

// Three passes. First, reset every camera's current buffers and batch lists. Then emit each
// drawable component in draw-list order. Last, upload each current buffer's dirty range with
// glBufferSubData and mark the buffer idle.
zund::Result SpriteBatcher::build(CameraList& cameras) {
    for (const CameraEntry& entry : cameras.entries()) {
        BatchSet& set = *entry.set;
        for (std::uint32_t p = 0; p < set.pipelines.size(); ++p) {
            // A build that stopped before its upload left the buffer filling: start it over.
            VertexBuffer& buffer = set.currentBuffer(p);
            // Writing restarts at the start of the CPU copy, with an empty dirty range and no
            // vertices used.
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
        // The flag is cleared for every entry, skipped ones included, so a skipped component keeps
        // no flag from an earlier frame.
        component->setInView(false);
        // Skips components that are stopped, hidden themselves, without a node, or on a hidden
        // node.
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
            // A buffer found idle here fails the build before the remaining buffers are uploaded
            // or marked idle.
            if (buffer.state == VertexBuffer::kStateIdle) {
                return kResultBufferIdleAtUpload;
            }
            // An empty dirty range or a buffer without a GL name skips the upload, but the buffer
            // is still marked idle.
            if (buffer.dirtyLength != 0 && buffer.name != kNoGlName) {
                glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
                // The dirty range is sent from the matching position in the CPU copy.
                glBufferSubData(GL_ARRAY_BUFFER, buffer.dirtyStart, buffer.dirtyLength, buffer.cpuCopy + buffer.dirtyStart);
            }
            buffer.state = VertexBuffer::kStateIdle;
        }
    }
    return 0;
}

// Releasing continues after a failure, so every buffer gets its release call; the result is the
// first failure or 0.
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
