/*
 * Implements the label component. Text, font and wrap width feed a lazily built TextLayout, and
 * the setters mark it dirty only when a value changes. A localized string with variables is kept
 * as exploded segments. The label listens for each variable not set locally, and each change
 * recomposes the display text and rebuilds inline-image records for sprite-valued variables
 * through a replaceable frame source. setLocalizedText resets scale, spacing and offset before
 * applying the string's "dwen" modifiers, and refreshLocalizedLabels walks the label pool to
 * re-localize every live label.
 */
#include "engine/scene/LabelComponent.h"

#include "engine/resources/SpriteResources.h"

#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/PoolSizes.h"

#include <cmath>

namespace dwen {

namespace {

// A sprite resource's frame; other resources have none.
bool spriteResourceFrame(const Resource* resource, InlineSpriteFrame* frame) {
    // Any resource that is not a sprite returns false, so its variable adds no inline image.
    const auto* sprite = dynamic_cast<const SpriteResource*>(resource);
    if (sprite == nullptr) {
        return false;
    }
    const SpriteFrame& f = sprite->frame();
    *frame = InlineSpriteFrame{f.w, f.h, f.pivotX, f.pivotY, f.scaleX, f.scaleY, f.sourceOffsetX, f.sourceOffsetY};
    return true;
}

InlineSpriteFrameSource s_inlineSpriteFrameSource = spriteResourceFrame;

// floor(pixels / scale + 0.5); the value unchanged for a scale that cannot divide.
std::int32_t scaledWrapWidth(std::int32_t pixels, float scale, std::int32_t unchanged) {
    // Example: 200 pixels at scale 2 gives floor(100.5) = 100, and at scale 0.5 gives 400. A zero,
    // negative or NaN scale, or a result outside int32, keeps the previous value.
    const double value = std::floor(static_cast<double>(pixels) / scale + 0.5);
    if (!(scale > 0.0f) || !std::isfinite(value) || value > INT32_MAX || value < INT32_MIN) {
        return unchanged;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

void setInlineSpriteFrameSource(InlineSpriteFrameSource source) {
    s_inlineSpriteFrameSource = source != nullptr ? source : spriteResourceFrame;
}

bool inlineSpriteFrameOf(const Resource* resource, InlineSpriteFrame* frame) {
    return resource != nullptr && s_inlineSpriteFrameSource != nullptr && s_inlineSpriteFrameSource(resource, frame);
}

LabelComponent::LabelComponent() : VisualComponent(COMPONENT_TYPE_LABEL) {
    // Both centering flags and premultiplied blending are the defaults; destroyScriptObject later
    // zeroes these layout flags.
    layout.flags = kDefaultLayoutFlags;
    blendPreset_ = kBlendPremultiply;
}

LabelComponent::~LabelComponent() {
    // Listeners are removed first so that no text-variable listener entry still points at this
    // label once it is gone.
    stopListening();
    Resource::release(font_);
}

void LabelComponent::stopListening() {
    // Without the text-variable system no listeners were ever added, so there is nothing to
    // remove.
    if (g_textVariables == nullptr) {
        return;
    }
    for (const ExplodedStringPart& part : segments) {
        if (part.kind == ExplodedStringPart::Variable) {
            g_textVariables->removeListener(part.text, this);
        }
    }
}

zund::Result LabelComponent::destroyScriptObject() {
    stopListening();
    // Resetting the layout to empty, unwrapped and fontless with dirty cleared leaves nothing for
    // a later size query to lay out.
    layout.entries.clear();
    layout.words.clear();
    layout.lines.clear();
    layout.dirty = false;
    layout.lineCount = 0;
    layout.width = 0;
    layout.height = 0;
    layout.xOffset = 0;
    layout.yOffset = 0;
    layout.font = nullptr;
    layout.flags = 0;
    layout.wrapWidth = kInfiniteWrapWidth;
    return VisualComponent::destroyScriptObject();
}

void LabelComponent::setText(const char* text) {
    layout.text = text;
    // With the string id cleared, refreshLocalizedLabels skips this label, so a language refresh
    // will not overwrite the text.
    stringId.clear();
    layout.dirty = true;
}

void LabelComponent::setLayoutWrapWidth(std::int32_t value) {
    // Only a real change marks the layout dirty, so repeated equal values cause no relayout.
    if (layout.wrapWidth != value) {
        layout.wrapWidth = value;
        layout.dirty = true;
    }
}

void LabelComponent::setTextScale(float x, float y) {
    textScaleX = x;
    textScaleY = y;
    // wrapWidth_ keeps unscaled pixels and the layout gets them divided by the horizontal scale;
    // for example, 300 pixels at scale 1.5 becomes 200. Infinite wrapping is left alone.
    if (wrapWidth_ != kInfiniteWrapWidth) {
        setLayoutWrapWidth(scaledWrapWidth(wrapWidth_, x, layout.wrapWidth));
    }
}

void LabelComponent::setWrapWidth(std::int32_t pixels) {
    wrapWidth_ = pixels;
    // The -1 marker passes straight through instead of being divided by the scale.
    setLayoutWrapWidth(pixels == kInfiniteWrapWidth ? kInfiniteWrapWidth
                                                    : scaledWrapWidth(pixels, textScaleX, layout.wrapWidth));
}

void LabelComponent::setFontResource(FontResource* font) {
    if (font != font_) {
        Resource::addRef(font);
        Resource::release(font_);
        font_ = font;
    }
    // The layout points at the font's description rather than at the resource, so the reference
    // held in font_ is what keeps that description alive.
    const FontDescription* description = font != nullptr ? &font->description() : nullptr;
    if (layout.font != description) {
        layout.font = description;
        layout.dirty = true;
    }
}

void LabelComponent::onTextVariablesChanged() {
    if (g_textVariables == nullptr) {
        return;
    }
    // The text is rebuilt from the segments on every change, replacing any text set earlier by
    // setText.
    layout.text = g_textVariables->expandParts(segments, localVariables);
    layout.dirty = true;
    rebuildInlineSprites();
}

void LabelComponent::rebuildInlineSprites() {
    layout.inlineImages.clear();
    // Inline images are centred vertically on a line of the font's line height, or of height 0
    // without a font.
    const std::int32_t lineHeight = layout.font != nullptr ? layout.font->lineHeight : 0;
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const ExplodedStringPart& part = segments[index];
        if (part.kind != ExplodedStringPart::Variable) {
            continue;
        }
        const TextVariableValue& value = g_textVariables->lookup(part.text, localVariables);
        InlineSpriteFrame frame;
        if (value.kind != TextVariableValue::ResourceValue || !inlineSpriteFrameOf(value.resource, &frame)) {
            continue;
        }
        // Example: a 20x10 frame at scale 2 with pivot 0.5, 0.5 and no source offset is drawn
        // 40x20 with anchorX -10 and anchorY 15. That gives xOffset 20 - 10 = 10, and with line
        // height 30, yOffset 15 - 15 = 0.
        const float drawnWidth = frame.width * frame.scaleX;
        const float drawnHeight = frame.height * frame.scaleY;
        const float anchorX = -(frame.pivotX * frame.width + frame.width * frame.scaleX * frame.sourceOffsetX);
        const float anchorY =
            drawnHeight - (frame.pivotY * frame.height + frame.height * frame.scaleY * frame.sourceOffsetY);
        InlineImage image;
        // The id is the segment's index with the top bit set; segment 3, for example, gives
        // 0x80000003.
        image.metrics.id = static_cast<std::uint32_t>(index) | 0x80000000u;
        image.metrics.xOffset = static_cast<std::int32_t>(drawnWidth / 2 + anchorX);
        image.metrics.yOffset = lineHeight / 2 - static_cast<std::int32_t>(anchorY);
        image.metrics.width = static_cast<std::int32_t>(drawnWidth);
        image.metrics.height = static_cast<std::int32_t>(drawnHeight);
        image.metrics.xAdvance = static_cast<std::int32_t>(drawnWidth);
        image.metrics.bottomFraction = 1.0f;
        image.image = value.resource;
        layout.inlineImages.push_back(image);
    }
}

void LabelComponent::setLocalVariable(const String& name, const TextVariableValue& value) {
    if (g_textVariables != nullptr) {
        // A present local value makes global changes of that name irrelevant, so the listener is
        // removed; a Missing value listens again, but only if some segment uses the name.
        if (value.kind != TextVariableValue::Missing) {
            g_textVariables->removeListener(name, this);
        } else {
            for (const ExplodedStringPart& part : segments) {
                if (part.kind == ExplodedStringPart::Variable && part.text == name) {
                    g_textVariables->addListener(name, this);
                    break;
                }
            }
        }
    }
    // The value is stored even when Missing, then the text and inline sprites are recomposed.
    localVariables[name] = value;
    onTextVariablesChanged();
}

void LabelComponent::setLocalizedText(const char* stringId) {
    if (g_localization == nullptr) {
        return;
    }
    const Identifier id = g_identifierTable->intern(stringId);
    // A string with variables is found by its interned id among the exploded strings; any other
    // string falls back to plain localized text without inline images.
    const auto exploded = g_localization->explodedStrings().find(id);
    if (exploded != g_localization->explodedStrings().end()) {
        // The old segments' listeners are removed before the segments are replaced, otherwise the
        // label would stay registered for variables it no longer shows.
        stopListening();
        segments = exploded->second;
        onTextVariablesChanged();
        for (const ExplodedStringPart& part : segments) {
            // Locally set names are skipped, which matches setLocalVariable's rule that a local
            // value needs no listener.
            if (part.kind == ExplodedStringPart::Variable && localVariables.count(part.text) == 0 &&
                g_textVariables != nullptr) {
                g_textVariables->addListener(part.text, this);
            }
        }
    } else {
        layout.text = g_localization->getText(stringId);
        layout.dirty = true;
        layout.inlineImages.clear();
    }

    // Scale, spacing and offset return to neutral first, so modifiers of a previously shown string
    // do not carry over.
    setTextScale(1.0f, 1.0f);
    if (layout.characterSpacing != 0) {
        layout.characterSpacing = 0;
        layout.dirty = true;
    }
    if (layout.lineSpacing != 0) {
        layout.lineSpacing = 0;
        layout.dirty = true;
    }
    textOffsetX = 0.0f;
    textOffsetY = 0.0f;

    const auto modifiers = g_localization->modifiers().find(id);
    if (modifiers == g_localization->modifiers().end()) {
        return;
    }
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    bool scaleSeen = false;
    bool offsetSeen = false;
    bool spacingSeen = false;
    bool lineHeightSeen = false;
    std::int32_t spacing = 0;
    std::int32_t lineHeight = 0;
    // Only modifiers of the "dwen" group apply. Scale factors multiply, so scale modifiers of 2
    // and 1.5 give 3; spacing, line height and offset take the last value seen.
    for (const LocalizedModifier& modifier : modifiers->second) {
        if (modifier.groupName != "dwen") {
            continue;
        }
        float number = 0.0f;
        std::int32_t integer = 0;
        if (modifier.name == "scale") {
            if (modifier.getFloatParam("x", &number)) {
                scaleX *= number;
            }
            if (modifier.getFloatParam("y", &number)) {
                scaleY *= number;
            }
            scaleSeen = true;
        } else if (modifier.name == "char_space_offset") {
            if (modifier.getIntParam("offset", &integer)) {
                spacing = integer;
                spacingSeen = true;
            }
        } else if (modifier.name == "line_height_offset") {
            if (modifier.getIntParam("offset", &integer)) {
                lineHeight = integer;
                lineHeightSeen = true;
            }
        } else if (modifier.name == "offset") {
            if (modifier.getFloatParam("x", &number)) {
                offsetX = number;
            }
            if (modifier.getFloatParam("y", &number)) {
                offsetY = number;
            }
            offsetSeen = true;
        }
    }
    if (scaleSeen) {
        // Going through setTextScale also rescales the wrap width for the new horizontal scale.
        setTextScale(scaleX, scaleY);
    }
    if (spacingSeen && spacing != layout.characterSpacing) {
        layout.characterSpacing = spacing;
        layout.dirty = true;
    }
    if (lineHeightSeen && lineHeight != layout.lineSpacing) {
        layout.lineSpacing = lineHeight;
        layout.dirty = true;
    }
    if (offsetSeen) {
        textOffsetX = offsetX;
        textOffsetY = offsetY;
    }
}

void LabelComponent::getSize(float* width, float* height) const {
    layout.build();
    *width = static_cast<float>(layout.width);
    *height = static_cast<float>(layout.height);
}

bool LabelComponent::containsPoint(float x, float y) const {
    if (node() != nullptr) {
        toLocal(&x, &y);
    }
    float width = 0.0f;
    float height = 0.0f;
    getSize(&width, &height);
    const float left = static_cast<float>(layout.xOffset);
    const float top = static_cast<float>(layout.yOffset);
    // The box hangs down from the layout's y offset; for example, yOffset 10 and height 20 accept
    // y in [-10, 10).
    return x >= left && x < left + width && y >= top - height && y < top;
}

zund::Result registerLabelComponentFactory(zund::Allocator* parentAllocator) {
    // An entry in the pool size table overrides the default chunk capacity of 128.
    const PoolSize* size = findPoolSize(FactoryGroup::Component, COMPONENT_TYPE_LABEL);
    auto* factory = newFactory<ComponentFactory<LabelComponent>>(COMPONENT_TYPE_LABEL, parentAllocator,
                                                                 size != nullptr ? size->capacity : 128u);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    // Once registered, the registry owns the factory and frees it on unregister or when the
    // registry is destroyed.
    return g_componentFactoryRegistry->registerFactory(factory);
}

void refreshLocalizedLabels() {
    if (g_componentFactoryRegistry == nullptr) {
        return;
    }
    // The cast confirms that the factory under the label key produces LabelComponents before its
    // pool is walked.
    const auto* factory =
        dynamic_cast<const ComponentFactory<LabelComponent>*>(g_componentFactoryRegistry->find(COMPONENT_TYPE_LABEL));
    if (factory == nullptr) {
        return;
    }
    for (LabelComponent* label = factory->pool().liveHead(); label != nullptr;
         label = ObjectPoolAllocator<LabelComponent>::nextLive(label)) {
        // setLocalizedText reads the label's own stringId without changing it, so the id survives
        // the refresh.
        if (!label->stringId.empty()) {
            label->setLocalizedText(label->stringId.c_str());
        }
    }
}

} // namespace dwen
