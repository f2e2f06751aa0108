#pragma once

#include "engine/resources/render/BlendState.h"
#include "engine/resources/render/SamplerState.h"
#include "engine/scene/Component.h"
#include "engine/scene/WorldNode.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace dwen {

namespace gfx {
struct Texture;
}

// The preset a stored blend value draws with: 0-6 as they are, anything else BLEND_MODULATE.
inline std::uint32_t blendPresetIndex(std::int32_t preset) {
    return preset >= 0 && static_cast<std::uint32_t>(preset) < gfx::kBlendModeCount ? static_cast<std::uint32_t>(preset)
                                                                                      : gfx::BLEND_MODULATE;
}

// Sampling constants to GL: filters 0 nearest, else linear; wraps 1 mirrored, every other value repeat.
inline GLenum filterFromConstant(std::int32_t linear) { return linear == 0 ? GL_NEAREST : GL_LINEAR; }
inline GLenum wrapFromConstant(std::int32_t mode) {
    return mode == gfx::SAMPLING_WRAP_MIRROR_REPEAT ? GL_MIRRORED_REPEAT : GL_REPEAT;
}

// A component that draws: colour, layer and world z-index, blend preset, sampler state, visibility and
// its place in the batcher's draw list while it is started.
class VisualComponent : public Component {
public:
    explicit VisualComponent(COMPONENT_TYPE kind) : Component(kind) {}

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::VISUAL_COMPONENT; }
    // The base table, then the sampler record of the four settings.
    zund::Result createScriptObject() override;
    // World z-index and colour, then the draw-list entry at its upper bound.
    zund::Result onStart() override;
    // Script hook, then leaves the draw list.
    zund::Result stop() override;
    // Node's world z-index + layer; a started component moves to its new place.
    void updateWorldZIndex() override;
    void updateWorldColor() override;

    // Drawn size in node-local units.
    virtual void getSize(float* width, float* height) const = 0;
    // The world point lies in the drawn rectangle (through the inverse of the node's world matrix).
    virtual bool containsPoint(float x, float y) const = 0;
    // The texture record the draw list groups by; null for kinds without one.
    virtual gfx::Texture* sortTexture() const { return nullptr; }

    void setLayer(std::int32_t layer);
    // Sets the layer so that the world z-index becomes `z`.
    void setWorldZIndex(std::int32_t z) { setLayer(layer_ + z - worldZIndex_); }
    // Sampling constants (see filterFromConstant / wrapFromConstant); re-interns the sampler record.
    void setSamplerState(std::int32_t minLinear, std::int32_t magLinear, std::int32_t wrapS, std::int32_t wrapT);
    void setFilters(std::int32_t minLinear, std::int32_t magLinear);
    void setWrapModes(std::int32_t wrapS, std::int32_t wrapT);
    // All four channels, then the world colour.
    void setColor(const Color& color);
    // One channel (0 r .. 3 a) and the same world channel at once.
    void setColorChannel(int channel, float value);
    void setVisible(bool visible) { visible_ = visible; }
    // Running, its own flag and the node's visible and ancestors-visible flags.
    bool isVisible() const;
    void setBlendPreset(std::int32_t preset) { blendPreset_ = preset; }

    bool isSelfVisible() const { return visible_; }
    const Color& color() const { return color_; }
    const Color& worldColor() const { return worldColor_; }
    std::int32_t drawListIndex() const { return drawListIndex_; }
    void setDrawListIndex(std::int32_t index) { drawListIndex_ = index; }
    std::int32_t blendPreset() const { return blendPreset_; }
    GLenum minFilter() const { return minFilter_; }
    GLenum magFilter() const { return magFilter_; }
    GLenum wrapS() const { return wrapS_; }
    GLenum wrapT() const { return wrapT_; }
    const gfx::SamplerState* samplerState() const { return samplerState_; }
    std::int32_t layer() const { return layer_; }
    std::int32_t worldZIndex() const { return worldZIndex_; }
    bool isInView() const { return inView_; }
    void setInView(bool inView) { inView_ = inView; }
    bool isAutoUpdated() const { return autoUpdate_; }
    void setAutoUpdate(bool autoUpdate) { autoUpdate_ = autoUpdate; }

protected:
    // The node's world matrix inverted onto the point; false when there is no node or no inverse.
    bool toLocal(float* x, float* y) const;
    // Re-sorts a started component after its texture changed.
    void resortIfStarted();
    void internSampler();

private:
    bool visible_ = true;
    Color color_;
    Color worldColor_;
    std::int32_t drawListIndex_ = 0;

protected:
    std::int32_t blendPreset_ = gfx::BLEND_MODULATE;
    bool autoUpdate_ = false;

private:
    GLenum minFilter_ = GL_LINEAR;
    GLenum magFilter_ = GL_LINEAR;
    GLenum wrapS_ = GL_REPEAT;
    GLenum wrapT_ = GL_REPEAT;
    gfx::SamplerState* samplerState_ = nullptr;
    std::int32_t layer_ = 0;
    std::int32_t worldZIndex_ = 0;
    bool inView_ = false;
    // Whether the draw list holds the component (a start without a batcher leaves it out).
    bool listed_ = false;
};

} // namespace dwen
