// Lua class SpriteComponent: one sprite resource drawn through the component's quad.
#include "engine/lua/SpriteBindings.h"

#include "engine/lua/ComponentCreate.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/resources/SpriteResources.h"
#include "engine/scene/SpriteComponent.h"

#include <cmath>

namespace dwen::lua {

namespace {

// One row of the SpriteComponent method table: a Lua name and its C function.
struct SpriteFunction {
    const char* name;
    lua_CFunction function;
};

// Registered in this order by registerSpriteComponentMethods; adding a method means adding both
// the row and the extern "C" function.
constexpr SpriteFunction kSpriteFunctions[] = {
    {"create", lua_SpriteComponent_create},
    {"getSprite", lua_SpriteComponent_getSprite},
    {"setSprite", lua_SpriteComponent_setSprite},
    {"getSize", lua_SpriteComponent_getSize},
    {"setSize", lua_SpriteComponent_setSize},
    {"resetSize", lua_SpriteComponent_resetSize},
    {"getPivot", lua_SpriteComponent_getPivot},
    {"isFlippedHorizontal", lua_SpriteComponent_isFlippedHorizontal},
    {"isFlippedVertical", lua_SpriteComponent_isFlippedVertical},
    {"setFlipHorizontal", lua_SpriteComponent_setFlipHorizontal},
    {"setFlipVertical", lua_SpriteComponent_setFlipVertical},
};

// Checks the total argument count, self included, and takes argument 1 as a SPRITE_COMPONENT
// object.
SpriteComponent* selfSprite(lua_State* state, int argumentCount) {
    checkArgumentCount(state, argumentCount);
    return static_cast<SpriteComponent*>(
        requireObject(state, checkObjectOfType(state, BASE_OBJECT_TYPE::SPRITE_COMPONENT, 1)));
}

float spriteNumber(lua_State* state, int index) {
    return static_cast<float>(luaL_checknumber(state, index));
}

// Pushes x then y and returns 2 as the Lua result count.
int pushSpritePair(lua_State* state, float x, float y) {
    lua_pushnumber(state, static_cast<lua_Number>(x));
    lua_pushnumber(state, static_cast<lua_Number>(y));
    return 2;
}

} // namespace

void registerSpriteComponentMethods(lua_State* state) {
    const LuaValue sprite = getOrCreateClass(state, "SpriteComponent");
    // Each row becomes a field of the SpriteComponent class table.
    for (const SpriteFunction& row : kSpriteFunctions) {
        setFunction(sprite, row.name, row.function);
    }
}

} // namespace dwen::lua

using dwen::lua::pushSpritePair;
using dwen::lua::selfSprite;
using dwen::lua::spriteNumber;

extern "C" int lua_SpriteComponent_create(lua_State* state) {
    // Unlike the sound bindings, creation goes through pushCreatedComponent, which creates and
    // pushes in one call.
    return dwen::lua::pushCreatedComponent(state, dwen::COMPONENT_TYPE_SPRITE);
}

extern "C" int lua_SpriteComponent_getSprite(lua_State* state) {
    return dwen::lua::pushResource(state, selfSprite(state, 1)->sprite());
}

extern "C" int lua_SpriteComponent_setSprite(lua_State* state) {
    dwen::SpriteComponent* sprite = selfSprite(state, 2);
    dwen::Resource* resource = dwen::lua::checkResourceOfKind(state, 2, dwen::ResourceKind::SpriteResource);
    sprite->setSprite(static_cast<dwen::SpriteResource*>(resource));
    return 0;
}

extern "C" int lua_SpriteComponent_getSize(lua_State* state) {
    float width = 0.0f;
    float height = 0.0f;
    // Both values stay 0 if getSize leaves them unset.
    selfSprite(state, 1)->getSize(&width, &height);
    return pushSpritePair(state, width, height);
}

extern "C" int lua_SpriteComponent_setSize(lua_State* state) {
    // Takes self, width and height, three arguments in all; the size goes to the quad, not the
    // resource.
    dwen::SpriteComponent* sprite = selfSprite(state, 3);
    const float width = spriteNumber(state, 2);
    const float height = spriteNumber(state, 3);
    sprite->quad().setSize(width, height);
    return 0;
}

extern "C" int lua_SpriteComponent_resetSize(lua_State* state) {
    dwen::SpriteComponent* sprite = selfSprite(state, 1);
    // With no sprite the quad keeps its current size.
    if (sprite->sprite() == nullptr) {
        return 0;
    }
    const dwen::gfx::Texture* record = dwen::textureRecordOf(sprite->sprite()->texture());
    // The quad takes the texture's pixel width and height; with no texture record nothing changes.
    if (record != nullptr) {
        sprite->quad().setSize(static_cast<float>(record->width), static_cast<float>(record->height));
    }
    return 0;
}

// The resource's pixel pivot over its whole source size, from the fractions the frame keeps.
extern "C" int lua_SpriteComponent_getPivot(lua_State* state) {
    const dwen::SpriteComponent* sprite = selfSprite(state, 1);
    if (sprite->sprite() == nullptr) {
        return pushSpritePair(state, 0.0f, 0.0f);
    }
    const dwen::SpriteFrame& f = sprite->sprite()->frame();
    // The horizontal pivot as a fraction of the scaled width. For example, w 100, scaleX 1, pivotX
    // 0.5 and offset 0 give 50 / 100 = 0.5.
    const float x = (f.w * f.pivotX + f.w * f.scaleX * f.sourceOffsetX) / std::trunc(f.w * f.scaleX);
    // Measured from the other edge: h 100, scaleY 1, pivotY 0.25 and offset 0 give (100 - 25) /
    // 100 = 0.75.
    const float y =
        (f.h * f.scaleY - f.h * f.pivotY - f.h * f.scaleY * f.sourceOffsetY) / std::trunc(f.h * f.scaleY);
    return pushSpritePair(state, x, y);
}

extern "C" int lua_SpriteComponent_isFlippedHorizontal(lua_State* state) {
    // The quad keeps both flips as bits of one flags value; each getter tests its own bit.
    lua_pushboolean(state, (selfSprite(state, 1)->quad().flips() & dwen::SpriteQuad::kFlipHorizontal) != 0);
    return 1;
}

extern "C" int lua_SpriteComponent_isFlippedVertical(lua_State* state) {
    lua_pushboolean(state, (selfSprite(state, 1)->quad().flips() & dwen::SpriteQuad::kFlipVertical) != 0);
    return 1;
}

extern "C" int lua_SpriteComponent_setFlipHorizontal(lua_State* state) {
    dwen::SpriteComponent* sprite = selfSprite(state, 2);
    // Sets only the horizontal flip; the vertical flip is left as it was.
    sprite->quad().setFlipHorizontal(dwen::lua::checkBoolean(state, 2));
    return 0;
}

extern "C" int lua_SpriteComponent_setFlipVertical(lua_State* state) {
    dwen::SpriteComponent* sprite = selfSprite(state, 2);
    sprite->quad().setFlipVertical(dwen::lua::checkBoolean(state, 2));
    return 0;
}
