/*
 * Gives drawable components the state the batcher sorts and draws by. World z-index is the node's
 * z-index plus the layer, and world colour is the component's own colour times the node's colour.
 * Sampling settings are interned into a shared sampler record. onStart puts the component into the
 * draw list once and stop takes it out, with listed_ recording whether it is there.
 */
#include "engine/scene/VisualComponent.h"

#include "engine/resources/render/SpriteBatcher.h"

namespace dwen {

namespace {

float& channel(Color& color, int index) {
    switch (index) {
    case 0:
        return color.r;
    case 1:
        return color.g;
    case 2:
        return color.b;
    // Any index other than 0-2 maps to alpha; setColorChannel checks the range first.
    default:
        return color.a;
    }
}

} // namespace

void VisualComponent::internSampler() {
    // Without the sampler registry the previous record is kept.
    if (gfx::s_samplerStates == nullptr) {
        return;
    }
    gfx::SamplerState state;
    state.minFilter = minFilter_;
    state.magFilter = magFilter_;
    state.wrapS = wrapS_;
    state.wrapT = wrapT_;
    samplerState_ = gfx::internSamplerState(*gfx::s_samplerStates, state);
}

zund::Result VisualComponent::createScriptObject() {
    const zund::Result result = Component::createScriptObject();
    if (zund::IsFailure(result)) {
        return result;
    }
    internSampler();
    return 0;
}

zund::Result VisualComponent::onStart() {
    updateWorldZIndex();
    updateWorldColor();
    // listed_ keeps a second start from inserting the component twice.
    if (gfx::g_spriteBatcher != nullptr && !listed_) {
        gfx::g_spriteBatcher->drawList.insert(this);
        listed_ = true;
    }
    return 0;
}

zund::Result VisualComponent::stop() {
    const zund::Result result = Component::stop();
    if (zund::IsFailure(result)) {
        return result;
    }
    // A failing base stop returns before this, leaving the component listed.
    if (listed_ && gfx::g_spriteBatcher != nullptr) {
        gfx::g_spriteBatcher->drawList.remove(this);
    }
    listed_ = false;
    return 0;
}

void VisualComponent::resortIfStarted() {
    if ((flags() & kStarted) != 0 && listed_ && gfx::g_spriteBatcher != nullptr) {
        gfx::g_spriteBatcher->resortDrawable(this);
    }
}

void VisualComponent::updateWorldZIndex() {
    // Node z-index 3 and layer 2 give 5; without a node the layer alone is used.
    worldZIndex_ = node() != nullptr ? node()->worldZIndex() + layer_ : layer_;
    resortIfStarted();
}

void VisualComponent::updateWorldColor() {
    if (node() == nullptr) {
        worldColor_ = color_;
        return;
    }
    const Color& nodeColor = node()->worldColor();
    // Channel by channel: own alpha 0.5 under node alpha 0.8 gives 0.4.
    worldColor_ = Color{color_.r * nodeColor.r, color_.g * nodeColor.g, color_.b * nodeColor.b, color_.a * nodeColor.a};
}

void VisualComponent::setLayer(std::int32_t layer) {
    // An unchanged layer skips the z-index update and the resort.
    if (layer != layer_) {
        layer_ = layer;
        updateWorldZIndex();
    }
}

void VisualComponent::setSamplerState(std::int32_t minLinear, std::int32_t magLinear, std::int32_t wrapS,
                                      std::int32_t wrapT) {
    minFilter_ = filterFromConstant(minLinear);
    magFilter_ = filterFromConstant(magLinear);
    wrapS_ = wrapFromConstant(wrapS);
    wrapT_ = wrapFromConstant(wrapT);
    internSampler();
}

void VisualComponent::setFilters(std::int32_t minLinear, std::int32_t magLinear) {
    minFilter_ = filterFromConstant(minLinear);
    magFilter_ = filterFromConstant(magLinear);
    internSampler();
}

void VisualComponent::setWrapModes(std::int32_t wrapS, std::int32_t wrapT) {
    wrapS_ = wrapFromConstant(wrapS);
    wrapT_ = wrapFromConstant(wrapT);
    internSampler();
}

void VisualComponent::setColor(const Color& color) {
    color_ = color;
    updateWorldColor();
}

void VisualComponent::setColorChannel(int index, float value) {
    if (index < 0 || index > 3) {
        return;
    }
    // Only this channel is rescaled, by the matching node channel; the factor is 1 without a node.
    channel(color_, index) = value;
    float factor = 1.0f;
    if (node() != nullptr) {
        Color nodeColor = node()->worldColor();
        factor = channel(nodeColor, index);
    }
    channel(worldColor_, index) = value * factor;
}

bool VisualComponent::isVisible() const {
    return isRunning() && visible_ && node() != nullptr && node()->isShown();
}

bool VisualComponent::toLocal(float* x, float* y) const {
    if (node() == nullptr) {
        return false;
    }
    node()->worldToLocal(x, y);
    return true;
}

} // namespace dwen
