// Lua class VisualComponent: visibility, layer, colour, size, sampling, blend preset and the culled flag
// shared by every drawn component kind.
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/lua/WorldNodeBindings.h"
#include "engine/scene/VisualComponent.h"
#include "engine/scene/WorldNode.h"

namespace dwen::lua {

// Fills the "VisualComponent" class table, creating it if needed, with 31 entries. getZIndex and
// setZIndex are stored as separate names, but they act as the layer getter and setter.
void registerVisualComponentMethods(lua_State* state) {
    const LuaValue visual = getOrCreateClass(state, "VisualComponent");
    setFunction(visual, "setVisible", lua_VisualComponent_setVisible);
    setFunction(visual, "isVisible", lua_VisualComponent_isVisible);
    setFunction(visual, "isSelfVisible", lua_VisualComponent_isSelfVisible);
    setFunction(visual, "getLayer", lua_VisualComponent_getLayer);
    setFunction(visual, "setLayer", lua_VisualComponent_setLayer);
    setFunction(visual, "getZIndex", lua_VisualComponent_getZIndex);
    setFunction(visual, "setZIndex", lua_VisualComponent_setZIndex);
    setFunction(visual, "getWorldZIndex", lua_VisualComponent_getWorldZIndex);
    setFunction(visual, "setWorldZIndex", lua_VisualComponent_setWorldZIndex);
    setFunction(visual, "getColor", lua_VisualComponent_getColor);
    setFunction(visual, "getSelfColor", lua_VisualComponent_getSelfColor);
    setFunction(visual, "setColor", lua_VisualComponent_setColor);
    setFunction(visual, "setColorR", lua_VisualComponent_setColorR);
    setFunction(visual, "setColorG", lua_VisualComponent_setColorG);
    setFunction(visual, "setColorB", lua_VisualComponent_setColorB);
    setFunction(visual, "getColorR", lua_VisualComponent_getColorR);
    setFunction(visual, "getColorG", lua_VisualComponent_getColorG);
    setFunction(visual, "getColorB", lua_VisualComponent_getColorB);
    setFunction(visual, "getSelfColorR", lua_VisualComponent_getSelfColorR);
    setFunction(visual, "getSelfColorG", lua_VisualComponent_getSelfColorG);
    setFunction(visual, "getSelfColorB", lua_VisualComponent_getSelfColorB);
    setFunction(visual, "setAlpha", lua_VisualComponent_setAlpha);
    setFunction(visual, "getAlpha", lua_VisualComponent_getAlpha);
    setFunction(visual, "getSelfAlpha", lua_VisualComponent_getSelfAlpha);
    setFunction(visual, "getSize", lua_VisualComponent_getSize);
    setFunction(visual, "setSamplerSettings", lua_VisualComponent_setSamplerSettings);
    setFunction(visual, "setFilters", lua_VisualComponent_setFilters);
    setFunction(visual, "setWrapModes", lua_VisualComponent_setWrapModes);
    setFunction(visual, "getBlendPreset", lua_VisualComponent_getBlendPreset);
    setFunction(visual, "setBlendPreset", lua_VisualComponent_setBlendPreset);
    setFunction(visual, "isCulled", lua_VisualComponent_isCulled);
}

} // namespace dwen::lua

namespace {

using dwen::VisualComponent;

// Checks the argument count, then requires argument 1 to be a VISUAL_COMPONENT object, passed
// through requireObject.
VisualComponent* selfVisual(lua_State* state, int argumentCount) {
    dwen::lua::checkArgumentCount(state, argumentCount);
    return static_cast<VisualComponent*>(dwen::lua::requireObject(
        state, dwen::lua::checkObjectOfType(state, dwen::BASE_OBJECT_TYPE::VISUAL_COMPONENT, 1)));
}

// Raises for a non-number and narrows the value to float.
float visualNumber(lua_State* state, int index) { return static_cast<float>(luaL_checknumber(state, index)); }
// Raises for a non-integer and narrows the value to 32 bits.
std::int32_t visualInteger(lua_State* state, int index) { return static_cast<std::int32_t>(luaL_checkinteger(state, index)); }
// Never raises: lua_tointeger yields 0 for anything not convertible to an integer, so nil or a
// stray string becomes 0.
std::int32_t loose(lua_State* state, int index) { return static_cast<std::int32_t>(lua_tointeger(state, index)); }

// Pushes the values in list order and returns their count, so one helper serves single values,
// pairs and four-channel colours.
int pushVisualNumbers(lua_State* state, std::initializer_list<float> values) {
    for (const float value : values) {
        lua_pushnumber(state, static_cast<double>(value));
    }
    return static_cast<int>(values.size());
}

// Channel indices follow Color field order, as used below: 0 red, 1 green, 2 blue, 3 alpha. The
// value is checked as a number before it is set.
int setChannel(lua_State* state, int channel) {
    VisualComponent* visual = selfVisual(state, 2);
    visual->setColorChannel(channel, visualNumber(state, 2));
    return 0;
}

} // namespace

extern "C" int lua_VisualComponent_setVisible(lua_State* state) {
    VisualComponent* visual = selfVisual(state, 2);
    // checkBoolean reads argument 2 as the new visibility.
    visual->setVisible(dwen::lua::checkBoolean(state, 2));
    return 0;
}

extern "C" int lua_VisualComponent_isVisible(lua_State* state) {
    lua_pushboolean(state, selfVisual(state, 1)->isVisible());
    return 1;
}

extern "C" int lua_VisualComponent_isSelfVisible(lua_State* state) {
    lua_pushboolean(state, selfVisual(state, 1)->isSelfVisible());
    return 1;
}

extern "C" int lua_VisualComponent_getLayer(lua_State* state) {
    lua_pushinteger(state, selfVisual(state, 1)->layer());
    return 1;
}

extern "C" int lua_VisualComponent_setLayer(lua_State* state) {
    VisualComponent* visual = selfVisual(state, 2);
    visual->setLayer(visualInteger(state, 2));
    return 0;
}

// The z-index names are aliases of the layer functions, and they share the layer's argument rules.
extern "C" int lua_VisualComponent_getZIndex(lua_State* state) { return lua_VisualComponent_getLayer(state); }
extern "C" int lua_VisualComponent_setZIndex(lua_State* state) { return lua_VisualComponent_setLayer(state); }

extern "C" int lua_VisualComponent_getWorldZIndex(lua_State* state) {
    lua_pushinteger(state, selfVisual(state, 1)->worldZIndex());
    return 1;
}

extern "C" int lua_VisualComponent_setWorldZIndex(lua_State* state) {
    VisualComponent* visual = selfVisual(state, 2);
    const std::int32_t z = visualInteger(state, 2);
    // setWorldZIndex is called only when the value actually differs. Passing the current world
    // z-index changes nothing.
    if (z != visual->worldZIndex()) {
        visual->setWorldZIndex(z);
    }
    return 0;
}

extern "C" int lua_VisualComponent_getColor(lua_State* state) {
    // getColor returns the world colour and getSelfColor returns the component's own colour. Both
    // come back in r, g, b, a order.
    const dwen::Color& c = selfVisual(state, 1)->worldColor();
    return pushVisualNumbers(state, {c.r, c.g, c.b, c.a});
}

extern "C" int lua_VisualComponent_getSelfColor(lua_State* state) {
    const dwen::Color& c = selfVisual(state, 1)->color();
    return pushVisualNumbers(state, {c.r, c.g, c.b, c.a});
}

extern "C" int lua_VisualComponent_setColor(lua_State* state) {
    VisualComponent* visual = selfVisual(state, 5);
    // The braced initialiser evaluates its elements left to right, so a bad argument is reported
    // in the order 2, 3, 4, 5.
    visual->setColor(dwen::Color{visualNumber(state, 2), visualNumber(state, 3), visualNumber(state, 4), visualNumber(state, 5)});
    return 0;
}

// Single-channel setters write only one channel of the component's own colour.
extern "C" int lua_VisualComponent_setColorR(lua_State* state) { return setChannel(state, 0); }
extern "C" int lua_VisualComponent_setColorG(lua_State* state) { return setChannel(state, 1); }
extern "C" int lua_VisualComponent_setColorB(lua_State* state) { return setChannel(state, 2); }
extern "C" int lua_VisualComponent_setAlpha(lua_State* state) { return setChannel(state, 3); }
// Channel getters without "Self" read the world colour; the getSelf variants read the component's
// own colour.
extern "C" int lua_VisualComponent_getColorR(lua_State* state) { return pushVisualNumbers(state, {selfVisual(state, 1)->worldColor().r}); }
extern "C" int lua_VisualComponent_getColorG(lua_State* state) { return pushVisualNumbers(state, {selfVisual(state, 1)->worldColor().g}); }
extern "C" int lua_VisualComponent_getColorB(lua_State* state) { return pushVisualNumbers(state, {selfVisual(state, 1)->worldColor().b}); }
extern "C" int lua_VisualComponent_getAlpha(lua_State* state) { return pushVisualNumbers(state, {selfVisual(state, 1)->worldColor().a}); }
extern "C" int lua_VisualComponent_getSelfColorR(lua_State* state) { return pushVisualNumbers(state, {selfVisual(state, 1)->color().r}); }
extern "C" int lua_VisualComponent_getSelfColorG(lua_State* state) { return pushVisualNumbers(state, {selfVisual(state, 1)->color().g}); }
extern "C" int lua_VisualComponent_getSelfColorB(lua_State* state) { return pushVisualNumbers(state, {selfVisual(state, 1)->color().b}); }
extern "C" int lua_VisualComponent_getSelfAlpha(lua_State* state) { return pushVisualNumbers(state, {selfVisual(state, 1)->color().a}); }

extern "C" int lua_VisualComponent_getSize(lua_State* state) {
    float width = 0.0f;
    float height = 0.0f;
    // getSize fills the locals, which start at zero, and both values are pushed as a pair.
    selfVisual(state, 1)->getSize(&width, &height);
    return pushVisualNumbers(state, {width, height});
}

extern "C" int lua_VisualComponent_setSamplerSettings(lua_State* state) {
    VisualComponent* visual = selfVisual(state, 5);
    // Four loosely read integers, so missing or non-numeric arguments arrive as 0 instead of
    // raising. The argument count is still checked first.
    visual->setSamplerState(loose(state, 2), loose(state, 3), loose(state, 4), loose(state, 5));
    return 0;
}

extern "C" int lua_VisualComponent_setFilters(lua_State* state) {
    VisualComponent* visual = selfVisual(state, 3);
    // Two loosely read integers are passed to setFilters.
    visual->setFilters(loose(state, 2), loose(state, 3));
    return 0;
}

extern "C" int lua_VisualComponent_setWrapModes(lua_State* state) {
    VisualComponent* visual = selfVisual(state, 3);
    // Two loosely read integers are passed to setWrapModes.
    visual->setWrapModes(loose(state, 2), loose(state, 3));
    return 0;
}

extern "C" int lua_VisualComponent_getBlendPreset(lua_State* state) {
    // The blend preset is pushed as a Lua integer.
    lua_pushinteger(state, selfVisual(state, 1)->blendPreset());
    return 1;
}

extern "C" int lua_VisualComponent_setBlendPreset(lua_State* state) {
    VisualComponent* visual = selfVisual(state, 2);
    // Read loosely, so a non-integer argument sets preset 0.
    visual->setBlendPreset(loose(state, 2));
    return 0;
}

extern "C" int lua_VisualComponent_isCulled(lua_State* state) {
    lua_pushboolean(state, selfVisual(state, 1)->isInView());
    return 1;
}
