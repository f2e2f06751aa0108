// Lua class LabelComponent: text and localized ids, font, layout flags, scale, spacing, wrapping, colours,
// shadow, pivot and the label's own text variables.
#include "engine/lua/LabelBindings.h"

#include "engine/lua/ComponentCreate.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/lua/TextVariableBindings.h"
#include "engine/scene/LabelComponent.h"

#include <array>

namespace dwen::lua {

namespace {

LabelComponent* selfLabel(lua_State* state, int count) {
    // The count includes self at index 1; setText(label, text), for example, passes 2. Both the
    // count and the object type are checked before any field is touched.
    checkArgumentCount(state, count);
    return static_cast<LabelComponent*>(requireObject(state, checkObjectOfType(state, BASE_OBJECT_TYPE::LABEL, 1)));
}

float labelNumber(lua_State* state, int index) {
    return static_cast<float>(luaL_checknumber(state, index));
}

std::int32_t labelInteger(lua_State* state, int index) {
    return static_cast<std::int32_t>(luaL_checkinteger(state, index));
}

// Returns the number of Lua results, so a binding can return this call directly.
int pushPair(lua_State* state, float x, float y) {
    lua_pushnumber(state, x);
    lua_pushnumber(state, y);
    return 2;
}

// Pushes the channels in array order and returns 4 as the result count.
int pushColor(lua_State* state, const std::array<float, 4>& color) {
    for (const float channel : color) {
        lua_pushnumber(state, channel);
    }
    return 4;
}

// Reads arguments 2 to 5, so callers pass a count of 5 to selfLabel. The values are stored as
// given, with no clamping.
void readColor(lua_State* state, std::array<float, 4>* color) {
    for (int i = 0; i < 4; ++i) {
        (*color)[i] = labelNumber(state, 2 + i);
    }
}

void setLayoutFlags(LabelComponent* label, std::uint32_t flags) {
    // layout.dirty is set only when the flags change, so writing the same flags again leaves it as
    // it was.
    if (label->layout.flags != flags) {
        label->layout.flags = flags;
        label->layout.dirty = true;
    }
}

// field points into label->layout; as with the flags, an unchanged value does not mark the layout
// dirty.
void setLayoutValue(LabelComponent* label, std::int32_t* field, std::int32_t value) {
    if (*field != value) {
        *field = value;
        label->layout.dirty = true;
    }
}

// Called with the dot: any argument (the class table of a colon call included) is a count error.
int refreshTextAll(lua_State* state) {
    checkArgumentCount(state, 0);
    refreshLocalizedLabels();
    return 0;
}

int createLabel(lua_State* state) {
    // The new component is pushed as the single result.
    return pushObject(state, createComponentForScript(state, COMPONENT_TYPE_LABEL, 1));
}

int getText(lua_State* state) {
    const String& text = selfLabel(state, 1)->layout.text;
    // Pushing with the explicit size keeps any zero bytes in the stored text.
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

int setText(lua_State* state) {
    LabelComponent* label = selfLabel(state, 2);
    // The text is passed as a C string, so it ends at the first zero byte. stringId is left
    // untouched, so a later refreshText still applies a previously set string id over this text.
    label->setText(toString(state, 2).c_str());
    return 0;
}

// The id is kept, so refreshText and refreshTextAll localize the label again.
int setTextFromStringId(lua_State* state) {
    LabelComponent* label = selfLabel(state, 2);
    const String id = toString(state, 2);
    label->setLocalizedText(id.c_str());
    // The id is stored after setLocalizedText runs and is copied out of the Lua string, so it does
    // not depend on that string staying alive.
    label->stringId = id;
    return 0;
}

int refreshText(lua_State* state) {
    LabelComponent* label = selfLabel(state, 1);
    // An empty stringId means no id was ever set, and the call does nothing.
    if (!label->stringId.empty()) {
        label->setLocalizedText(label->stringId.c_str());
    }
    return 0;
}

int getFontResource(lua_State* state) {
    return pushResource(state, selfLabel(state, 1)->font());
}

int setFontResource(lua_State* state) {
    LabelComponent* label = selfLabel(state, 2);
    // Argument 2 must be a resource of the FontResource kind; the check is done before the setter
    // is called.
    label->setFontResource(static_cast<FontResource*>(checkResourceOfKind(state, 2, ResourceKind::FontResource)));
    return 0;
}

int getFlags(lua_State* state) {
    // The cast makes flags with the top bit set read back as negative, for example 0x80000000 as
    // -2147483648. setFlags casts back to unsigned, so the bits survive the round trip.
    lua_pushinteger(state, static_cast<std::int32_t>(selfLabel(state, 1)->layout.flags));
    return 1;
}

int setFlags(lua_State* state) {
    LabelComponent* label = selfLabel(state, 2);
    setLayoutFlags(label, static_cast<std::uint32_t>(labelInteger(state, 2)));
    return 0;
}

int hasWordWrap(lua_State* state) {
    // Any width other than kInfiniteWrapWidth counts as wrapping.
    lua_pushboolean(state, selfLabel(state, 1)->layout.wrapWidth != kInfiniteWrapWidth);
    return 1;
}

// The effective width the layout uses (pixels over the text scale), not the pixels given.
int getWrapWidth(lua_State* state) {
    lua_pushinteger(state, selfLabel(state, 1)->layout.wrapWidth);
    return 1;
}

int setWrapWidth(lua_State* state) {
    LabelComponent* label = selfLabel(state, 2);
    // Goes through the component's setter rather than writing layout.wrapWidth directly, because
    // the stored value is the effective width.
    label->setWrapWidth(labelInteger(state, 2));
    return 0;
}

int getTextScale(lua_State* state) {
    const LabelComponent* label = selfLabel(state, 1);
    return pushPair(state, label->textScaleX, label->textScaleY);
}

int setTextScale(lua_State* state) {
    LabelComponent* label = selfLabel(state, 3);
    // Unlike the text and shadow offsets, the scale is set through the component's setter rather
    // than written to the fields.
    label->setTextScale(labelNumber(state, 2), labelNumber(state, 3));
    return 0;
}

int getCharacterSpacingOffset(lua_State* state) {
    lua_pushinteger(state, selfLabel(state, 1)->layout.characterSpacing);
    return 1;
}

int setCharacterSpacingOffset(lua_State* state) {
    LabelComponent* label = selfLabel(state, 2);
    setLayoutValue(label, &label->layout.characterSpacing, labelInteger(state, 2));
    return 0;
}

int getLineHeightOffset(lua_State* state) {
    lua_pushinteger(state, selfLabel(state, 1)->layout.lineSpacing);
    return 1;
}

int setLineHeightOffset(lua_State* state) {
    LabelComponent* label = selfLabel(state, 2);
    setLayoutValue(label, &label->layout.lineSpacing, labelInteger(state, 2));
    return 0;
}

// Applied when drawing: the layout stays as it is.
int setTextOffset(lua_State* state) {
    LabelComponent* label = selfLabel(state, 3);
    label->textOffsetX = labelNumber(state, 2);
    label->textOffsetY = labelNumber(state, 3);
    return 0;
}

int getTextOffset(lua_State* state) {
    const LabelComponent* label = selfLabel(state, 1);
    return pushPair(state, label->textOffsetX, label->textOffsetY);
}

int getTopColor(lua_State* state) {
    return pushColor(state, selfLabel(state, 1)->topColor);
}

int setTopColor(lua_State* state) {
    readColor(state, &selfLabel(state, 5)->topColor);
    return 0;
}

int getBottomColor(lua_State* state) {
    return pushColor(state, selfLabel(state, 1)->bottomColor);
}

int setBottomColor(lua_State* state) {
    readColor(state, &selfLabel(state, 5)->bottomColor);
    return 0;
}

int setMonospaced(lua_State* state) {
    LabelComponent* label = selfLabel(state, 2);
    const std::uint32_t flags = label->layout.flags;
    // Only the TEXTLAYOUT_MONOSPACED bit is changed and the other flags are kept; the layout is
    // marked dirty only if that bit actually flips.
    setLayoutFlags(label, checkBoolean(state, 2) ? flags | TEXTLAYOUT_MONOSPACED : flags & ~TEXTLAYOUT_MONOSPACED);
    return 0;
}

int isMonospaced(lua_State* state) {
    lua_pushboolean(state, (selfLabel(state, 1)->layout.flags & TEXTLAYOUT_MONOSPACED) != 0);
    return 1;
}

int hasShadow(lua_State* state) {
    lua_pushboolean(state, selfLabel(state, 1)->shadow);
    return 1;
}

int setHasShadow(lua_State* state) {
    LabelComponent* label = selfLabel(state, 2);
    // Only the flag is written; the shadow colour and offset keep their values.
    label->shadow = checkBoolean(state, 2);
    return 0;
}

int getShadowColor(lua_State* state) {
    return pushColor(state, selfLabel(state, 1)->shadowColor);
}

int setShadowColor(lua_State* state) {
    readColor(state, &selfLabel(state, 5)->shadowColor);
    return 0;
}

int getShadowOffset(lua_State* state) {
    const LabelComponent* label = selfLabel(state, 1);
    return pushPair(state, label->shadowOffsetX, label->shadowOffsetY);
}

int setShadowOffset(lua_State* state) {
    LabelComponent* label = selfLabel(state, 3);
    label->shadowOffsetX = labelNumber(state, 2);
    label->shadowOffsetY = labelNumber(state, 3);
    return 0;
}

// The anchor as fractions of the text box. Centring wins over the other anchors; the baseline sits at the
// font's base over its line height (1 without a font, or with a font of no height).
int getPivot(lua_State* state) {
    const LabelComponent* label = selfLabel(state, 1);
    const std::uint32_t flags = label->layout.flags;
    float x = 0.0f;
    if ((flags & TEXTLAYOUT_HCENTER) != 0) {
        x = 0.5f;
    } else if ((flags & TEXTLAYOUT_HRIGHT) != 0) {
        x = 1.0f;
    }
    float y = 0.0f;
    // Vertical centring wins over bottom, and bottom wins over baseline. With no horizontal or
    // vertical flag, that axis stays at 0.
    if ((flags & TEXTLAYOUT_VCENTER) != 0) {
        y = 0.5f;
    } else if ((flags & TEXTLAYOUT_VBOTTOM) != 0) {
        y = 1.0f;
    } else if ((flags & TEXTLAYOUT_VBASELINE) != 0) {
        const FontResource* font = label->font();
        const std::int32_t lineHeight = font != nullptr ? font->getLineHeight() : 0;
        // lineHeight is positive only when a font exists, so the font is never dereferenced when
        // it is null. For example, a baseline offset of 12 and a line height of 16 give 0.75.
        y = lineHeight > 0 ? static_cast<float>(font->getBaselineOffset()) / static_cast<float>(lineHeight) : 1.0f;
    }
    return pushPair(state, x, y);
}

int setLocalVariable(lua_State* state) {
    LabelComponent* label = selfLabel(state, 3);
    const String name = toString(state, 2);
    // The name is copied before conversion; toTextVariableValue decides how argument 3 is stored.
    label->setLocalVariable(name, toTextVariableValue(state, 3));
    return 0;
}

int setLocalIntVariable(lua_State* state) {
    LabelComponent* label = selfLabel(state, 3);
    const String name = toString(state, 2);
    // Argument 3 must be an integer; luaL_checkinteger raises a Lua error for anything else.
    label->setLocalVariable(name, TextVariableValue::fromInteger(labelInteger(state, 3)));
    return 0;
}

struct Method {
    const char* name;
    lua_CFunction function;
};

// Entries are registered in this order; a repeated name would replace the earlier function.
constexpr Method kLabelMethods[] = {
    {"refreshTextAll", refreshTextAll},
    {"create", createLabel},
    {"getText", getText},
    {"setText", setText},
    {"setTextFromStringId", setTextFromStringId},
    {"refreshText", refreshText},
    {"getFontResource", getFontResource},
    {"setFontResource", setFontResource},
    {"getFlags", getFlags},
    {"setFlags", setFlags},
    {"hasWordWrap", hasWordWrap},
    {"getWrapWidth", getWrapWidth},
    {"setWrapWidth", setWrapWidth},
    {"getTextScale", getTextScale},
    {"setTextScale", setTextScale},
    {"getCharacterSpacingOffset", getCharacterSpacingOffset},
    {"setCharacterSpacingOffset", setCharacterSpacingOffset},
    {"getLineHeightOffset", getLineHeightOffset},
    {"setLineHeightOffset", setLineHeightOffset},
    {"setTextOffset", setTextOffset},
    {"getTextOffset", getTextOffset},
    {"getTopColor", getTopColor},
    {"setTopColor", setTopColor},
    {"getBottomColor", getBottomColor},
    {"setBottomColor", setBottomColor},
    {"setMonospaced", setMonospaced},
    {"isMonospaced", isMonospaced},
    {"hasShadow", hasShadow},
    {"setHasShadow", setHasShadow},
    {"getShadowColor", getShadowColor},
    {"setShadowColor", setShadowColor},
    {"getShadowOffset", getShadowOffset},
    {"setShadowOffset", setShadowOffset},
    {"getPivot", getPivot},
    {"setLocalVariable", setLocalVariable},
    {"setLocalIntVariable", setLocalIntVariable},
};

} // namespace

void registerLabelComponentMethods(lua_State* state) {
    const LuaValue label = getOrCreateClass(state, "LabelComponent");
    for (const Method& method : kLabelMethods) {
        // Each entry becomes a field of the LabelComponent class table.
        setFunction(label, method.name, method.function);
    }
}

} // namespace dwen::lua
