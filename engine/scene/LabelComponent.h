#pragma once

#include "engine/resources/localization/Localization.h"
#include "engine/resources/text/FontResource.h"
#include "engine/resources/text/TextLayout.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/VisualComponent.h"
#include "engine/scene/TextVariables.h"

#include <array>
#include <cstdint>

namespace dwen {

// The frame metrics a sprite-valued text variable contributes (a sprite's frame size, pivot, scale and
// source offset); the sprite resources supply them through the hook below.
struct InlineSpriteFrame {
    float width = 0.0f;
    float height = 0.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float sourceOffsetX = 0.0f;
    float sourceOffsetY = 0.0f;
};
// False when the resource has no frame to draw inline.
using InlineSpriteFrameSource = bool (*)(const Resource* resource, InlineSpriteFrame* frame);
// Replaces the source (tests); null restores the default, which reads a sprite resource's frame.
void setInlineSpriteFrameSource(InlineSpriteFrameSource source);
// The frame of an inline image's resource through the installed source; false without one.
bool inlineSpriteFrameOf(const Resource* resource, InlineSpriteFrame* frame);

// Text in a bitmap font: plain text, a localized string, or a localized string with text variables kept
// up to date. Laid out lazily by its TextLayout.
class LabelComponent final : public VisualComponent, public TextVariableListener {
    DWEN_CLASS_ALLOCATOR(LabelComponent)

public:
    static constexpr std::uint32_t kDefaultLayoutFlags = TEXTLAYOUT_HCENTER | TEXTLAYOUT_VCENTER;
    static constexpr std::int32_t kBlendPremultiply = 1;

    LabelComponent();
    explicit LabelComponent(COMPONENT_TYPE) : LabelComponent() {}
    ~LabelComponent() override;

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::LABEL; }
    // Leaves the variable listeners, resets the layout state, then the base.
    zund::Result destroyScriptObject() override;

    // Display text = text, string id cleared, layout dirty.
    void setText(const char* text);
    void setTextScale(float x, float y);
    // Pixels, or -1 for no wrapping.
    void setWrapWidth(std::int32_t pixels);
    void setFontResource(FontResource* font);
    // Recomposes the display text from the segments and rebuilds the inline-sprite records.
    void onTextVariablesChanged();
    void onTextVariablesChanged(const String&, const TextVariableValue&) override { onTextVariablesChanged(); }

    void setLocalVariable(const String& name, const TextVariableValue& value);
    // Puts a localized string (plain or with variables) into the label and applies its "dwen" modifiers.
    void setLocalizedText(const char* stringId);

    // Layout width and height, laid out first when dirty.
    void getSize(float* width, float* height) const override;
    // Inside [left, left + width) x [top - height, top) of the layout; a world point goes through the
    // node's inverse world matrix, a label without a node takes it as local.
    bool containsPoint(float x, float y) const override;

    String stringId;
    Vector<ExplodedStringPart> segments;
    LocalTextVariables localVariables;
    // Also holds the character spacing offset and line height offset (characterSpacing, lineSpacing).
    // Mutable: laid out lazily by the const size queries.
    mutable TextLayout layout;
    // Inline-sprite records, one per sprite-valued variable segment, in the layout's inline-image form.
    Vector<InlineImage>& inlineSprites() { return layout.inlineImages; }

    FontResource* font() const { return font_; }
    std::int32_t wrapWidth() const { return wrapWidth_; }
    float textScaleX = 1.0f;
    float textScaleY = 1.0f;
    float textOffsetX = 0.0f;
    float textOffsetY = 0.0f;
    std::array<float, 4> topColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 4> bottomColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool shadow = false;
    std::array<float, 4> shadowColor{};
    float shadowOffsetX = 0.0f;
    float shadowOffsetY = 0.0f;

private:
    void setLayoutWrapWidth(std::int32_t value);
    void stopListening();
    void rebuildInlineSprites();

    FontResource* font_ = nullptr;
    std::int32_t wrapWidth_ = kInfiniteWrapWidth;
};

// Registers the label's component factory (growing pool, 128 per chunk).
zund::Result registerLabelComponentFactory(zund::Allocator* parentAllocator);

// Localizes again every live label of the label pool that has a string id, attached to a node or not;
// labels without one keep their text. Nothing without a label factory.
void refreshLocalizedLabels();

} // namespace dwen
