// Lua class CameraComponent: target, viewport, order, clearing, categories and point conversions.
#include "engine/lua/CameraBindings.h"

#include "engine/lua/ComponentCreate.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/resources/RenderTargetResource.h"
#include "engine/scene/CameraComponent.h"

namespace dwen::lua {

namespace {

// Prologue of every instance method. The argument count is checked, self included, then argument 1
// is checked as a CAMERA object and passed through requireObject.
CameraComponent* self(lua_State* state, int count) {
    checkArgumentCount(state, count);
    return static_cast<CameraComponent*>(requireObject(state, checkObjectOfType(state, BASE_OBJECT_TYPE::CAMERA, 1)));
}

// luaL_checknumber raises a Lua error for non-numbers, then the double is narrowed to float.
float number(lua_State* state, int index) {
    return static_cast<float>(luaL_checknumber(state, index));
}

int create(lua_State* state) {
    return pushObject(state, createComponentForScript(state, COMPONENT_TYPE_CAMERA, 1));
}

int getTargetScreen(lua_State* state) {
    lua_pushinteger(state, self(state, 1)->targetScreen());
    return 1;
}

int setTargetScreen(lua_State* state) {
    CameraComponent* camera = self(state, 2);
    // lua_tointeger gives 0 for a value it cannot convert, so a non-number selects screen 0.
    camera->setTargetScreen(static_cast<std::int32_t>(lua_tointeger(state, 2)));
    return 0;
}

// Returns the four viewport floats as four separate Lua numbers, in stored order.
int getViewportRect(lua_State* state) {
    const float* viewport = self(state, 1)->viewport();
    for (int i = 0; i < 4; ++i) {
        lua_pushnumber(state, viewport[i]);
    }
    return 4;
}

// Non-numbers read as 0 here, unlike the other setters.
int setViewportRect(lua_State* state) {
    CameraComponent* camera = self(state, 5);
    camera->setViewport(static_cast<float>(lua_tonumber(state, 2)), static_cast<float>(lua_tonumber(state, 3)),
                        static_cast<float>(lua_tonumber(state, 4)), static_cast<float>(lua_tonumber(state, 5)));
    return 0;
}

int getOrder(lua_State* state) {
    lua_pushinteger(state, self(state, 1)->order());
    return 1;
}

int setOrder(lua_State* state) {
    CameraComponent* camera = self(state, 2);
    camera->setOrder(static_cast<std::int32_t>(luaL_checkinteger(state, 2)));
    return 0;
}

int getClearScreen(lua_State* state) {
    lua_pushboolean(state, self(state, 1)->clearScreen());
    return 1;
}

// Only the flag changes: the current clear colour is passed back in unchanged. setClearColor does
// the reverse.
int setClearScreen(lua_State* state) {
    CameraComponent* camera = self(state, 2);
    camera->setClear(checkBoolean(state, 2), camera->clearColor());
    return 0;
}

int getClearColor(lua_State* state) {
    const Color& color = self(state, 1)->clearColor();
    lua_pushnumber(state, color.r);
    lua_pushnumber(state, color.g);
    lua_pushnumber(state, color.b);
    lua_pushnumber(state, color.a);
    return 4;
}

int setClearColor(lua_State* state) {
    CameraComponent* camera = self(state, 5);
    // Arguments 2 to 5 are r, g, b and a, matching the order in which getClearColor pushes them.
    const Color color{number(state, 2), number(state, 3), number(state, 4), number(state, 5)};
    camera->setClear(camera->clearScreen(), color);
    return 0;
}

int getCategoryMask(lua_State* state) {
    // Pushed as a number, so every 32-bit mask, such as 0xFFFFFFFF, reads back as a non-negative
    // value.
    lua_pushnumber(state, static_cast<double>(self(state, 1)->categoryMask()));
    return 1;
}

int setCategoryMask(lua_State* state) {
    CameraComponent* camera = self(state, 2);
    // The conversion to uint32 keeps only the integer's low 32 bits.
    camera->setCategoryMask(static_cast<std::uint32_t>(luaL_checkinteger(state, 2)));
    return 0;
}

// Converts in place through the two pointers: x and y go in as screen coordinates and come out as
// world ones.
int screenToWorldPosition(lua_State* state) {
    CameraComponent* camera = self(state, 3);
    float x = number(state, 2);
    float y = number(state, 3);
    camera->screenToWorld(&x, &y);
    lua_pushnumber(state, x);
    lua_pushnumber(state, y);
    return 2;
}

int worldToScreenPosition(lua_State* state) {
    CameraComponent* camera = self(state, 3);
    float x = number(state, 2);
    float y = number(state, 3);
    camera->worldToScreen(&x, &y);
    lua_pushnumber(state, x);
    lua_pushnumber(state, y);
    return 2;
}

int getRenderTarget(lua_State* state) {
    return pushResource(state, self(state, 1)->renderTarget());
}

int setRenderTarget(lua_State* state) {
    CameraComponent* camera = self(state, 2);
    // Argument 2 must be a render-target resource, checked by kind before the cast.
    Resource* target = checkResourceOfKind(state, 2, ResourceKind::RenderTargetResource);
    camera->setRenderTarget(static_cast<RenderTargetResource*>(target));
    return 0;
}

} // namespace

// Plain functions with no upvalues, each set on the CameraComponent table from getOrCreateClass.
void registerCameraComponentMethods(lua_State* state) {
    const LuaValue camera = getOrCreateClass(state, "CameraComponent");
    setFunction(camera, "create", create);
    setFunction(camera, "getTargetScreen", getTargetScreen);
    setFunction(camera, "setTargetScreen", setTargetScreen);
    setFunction(camera, "getViewportRect", getViewportRect);
    setFunction(camera, "setViewportRect", setViewportRect);
    setFunction(camera, "getOrder", getOrder);
    setFunction(camera, "setOrder", setOrder);
    setFunction(camera, "getClearScreen", getClearScreen);
    setFunction(camera, "setClearScreen", setClearScreen);
    setFunction(camera, "getClearColor", getClearColor);
    setFunction(camera, "setClearColor", setClearColor);
    setFunction(camera, "getCategoryMask", getCategoryMask);
    setFunction(camera, "setCategoryMask", setCategoryMask);
    setFunction(camera, "screenToWorldPosition", screenToWorldPosition);
    setFunction(camera, "worldToScreenPosition", worldToScreenPosition);
    setFunction(camera, "getRenderTarget", getRenderTarget);
    setFunction(camera, "setRenderTarget", setRenderTarget);
}

} // namespace dwen::lua
