// Lua class TextureComponent: a texture rectangle with its own size, pivot, offset and repeat.
#include "engine/lua/TextureComponentBindings.h"

#include "engine/lua/ComponentCreate.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/resources/SpriteResources.h"
#include "engine/scene/TextureComponent.h"

namespace dwen::lua {

namespace {

// One row of the registration table: the Lua-side name and the C function stored under it.
struct TextureComponentFunction {
    const char* name;
    lua_CFunction function;
};

// setFunction is called in this row order, one call per row. Adding a binding means adding a row
// here and a declaration in the header.
constexpr TextureComponentFunction kTextureComponentFunctions[] = {
    {"create", lua_TextureComponent_create},
    {"getTexture", lua_TextureComponent_getTexture},
    {"setTexture", lua_TextureComponent_setTexture},
    {"getSize", lua_TextureComponent_getSize},
    {"setSize", lua_TextureComponent_setSize},
    {"setWidth", lua_TextureComponent_setWidth},
    {"setHeight", lua_TextureComponent_setHeight},
    {"resetSize", lua_TextureComponent_resetSize},
    {"getPivot", lua_TextureComponent_getPivot},
    {"setPivot", lua_TextureComponent_setPivot},
    {"getTextureOffset", lua_TextureComponent_getTextureOffset},
    {"setTextureOffset", lua_TextureComponent_setTextureOffset},
    {"setTextureOffsetX", lua_TextureComponent_setTextureOffsetX},
    {"setTextureOffsetY", lua_TextureComponent_setTextureOffsetY},
    {"getTextureRepeat", lua_TextureComponent_getTextureRepeat},
    {"setTextureRepeat", lua_TextureComponent_setTextureRepeat},
    {"setTextureRepeatX", lua_TextureComponent_setTextureRepeatX},
    {"setTextureRepeatY", lua_TextureComponent_setTextureRepeatY},
};

// Checks the argument count first, then requires argument 1 to be an object of TEXTURE_COMPONENT
// type. The result is passed through requireObject before being cast.
TextureComponent* selfTextureComponent(lua_State* state, int argumentCount) {
    checkArgumentCount(state, argumentCount);
    return static_cast<TextureComponent*>(
        requireObject(state, checkObjectOfType(state, BASE_OBJECT_TYPE::TEXTURE_COMPONENT, 1)));
}

// Raises a Lua argument error for a non-number, then narrows the double to float.
float textureNumber(lua_State* state, int index) {
    return static_cast<float>(luaL_checknumber(state, index));
}

// Pushes x and then y. It returns 2 so that getters can return its result directly as their result
// count.
int pushTexturePair(lua_State* state, float x, float y) {
    lua_pushnumber(state, static_cast<lua_Number>(x));
    lua_pushnumber(state, static_cast<lua_Number>(y));
    return 2;
}

// Moves u0 to u keeping the horizontal repeat; v0 and v1 stay.
void moveOffsetU(TextureComponent* texture, float u) {
    // The rect width (right minus left) moves along with the new left edge. For example, with left
    // 0.25, right 1.25 and u 0.5, the rect becomes left 0.5, right 1.5, and the repeat stays 1.0.
    texture->setTextureRect(u, texture->top(), u + (texture->right() - texture->left()), texture->bottom());
}

// Moves v0 to v keeping the vertical repeat; u0 and u1 stay.
void moveOffsetV(TextureComponent* texture, float v) {
    texture->setTextureRect(texture->left(), v, texture->right(), v + (texture->bottom() - texture->top()));
}

// Only the right edge moves, so the repeat becomes x. For example, left 0.5 with x 3 gives right
// 3.5; top and bottom stay as they were.
void setRepeatU(TextureComponent* texture, float x) {
    texture->setTextureRect(texture->left(), texture->top(), texture->left() + x, texture->bottom());
}

// Only the bottom edge moves, so the vertical repeat becomes y measured from the current top.
void setRepeatV(TextureComponent* texture, float y) {
    texture->setTextureRect(texture->left(), texture->top(), texture->right(), texture->top() + y);
}

} // namespace

// Fills the "TextureComponent" class table, creating it if needed, from kTextureComponentFunctions
// in row order.
void registerTextureComponentMethods(lua_State* state) {
    const LuaValue texture = getOrCreateClass(state, "TextureComponent");
    for (const TextureComponentFunction& row : kTextureComponentFunctions) {
        setFunction(texture, row.name, row.function);
    }
}

} // namespace dwen::lua

using dwen::TextureComponent;
using dwen::lua::moveOffsetU;
using dwen::lua::moveOffsetV;
using dwen::lua::pushTexturePair;
using dwen::lua::selfTextureComponent;
using dwen::lua::setRepeatU;
using dwen::lua::setRepeatV;
using dwen::lua::textureNumber;

extern "C" int lua_TextureComponent_create(lua_State* state) {
    // Creation is handled entirely by pushCreatedComponent with the texture component type.
    return dwen::lua::pushCreatedComponent(state, dwen::COMPONENT_TYPE_TEXTURE);
}

extern "C" int lua_TextureComponent_getTexture(lua_State* state) {
    // One argument: the component. Its texture is pushed as a resource, and pushResource supplies
    // the result count.
    return dwen::lua::pushResource(state, selfTextureComponent(state, 1)->texture());
}

extern "C" int lua_TextureComponent_setTexture(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 2);
    // Two arguments: the component, then a texture that checkLoadedTexture validates before
    // setTexture is called.
    texture->setTexture(dwen::lua::checkLoadedTexture(state, 2));
    return 0;
}

extern "C" int lua_TextureComponent_getSize(lua_State* state) {
    float width = 0.0f;
    float height = 0.0f;
    // getSize fills the locals, which start at zero, and then both values are pushed as a pair.
    selfTextureComponent(state, 1)->getSize(&width, &height);
    return pushTexturePair(state, width, height);
}

extern "C" int lua_TextureComponent_setSize(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 3);
    const float width = textureNumber(state, 2);
    const float height = textureNumber(state, 3);
    texture->setSize(width, height);
    return 0;
}

extern "C" int lua_TextureComponent_setWidth(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 2);
    // Only the width changes; the current height is passed back unchanged.
    texture->setSize(textureNumber(state, 2), texture->height());
    return 0;
}

extern "C" int lua_TextureComponent_setHeight(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 2);
    // Only the height changes; the current width is passed back unchanged.
    texture->setSize(texture->width(), textureNumber(state, 2));
    return 0;
}

extern "C" int lua_TextureComponent_resetSize(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 1);
    // When the current texture has no record, the size is left untouched. Otherwise the size
    // becomes the record's width and height.
    const dwen::gfx::Texture* record = dwen::textureRecordOf(texture->texture());
    if (record != nullptr) {
        texture->setSize(static_cast<float>(record->width), static_cast<float>(record->height));
    }
    return 0;
}

extern "C" int lua_TextureComponent_getPivot(lua_State* state) {
    const TextureComponent* texture = selfTextureComponent(state, 1);
    // The y pivot is reported as one minus the stored value. For example, a stored 0.25 comes back
    // as 0.75, while x comes back as stored.
    return pushTexturePair(state, texture->pivotX(), 1.0f - texture->storedPivotY());
}

extern "C" int lua_TextureComponent_setPivot(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 3);
    const float x = textureNumber(state, 2);
    const float y = textureNumber(state, 3);
    texture->setPivot(x, y);
    return 0;
}

extern "C" int lua_TextureComponent_getTextureOffset(lua_State* state) {
    const TextureComponent* texture = selfTextureComponent(state, 1);
    // The offset is the rect's left and top edges.
    return pushTexturePair(state, texture->left(), texture->top());
}

extern "C" int lua_TextureComponent_setTextureOffset(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 3);
    const float u = textureNumber(state, 2);
    const float v = textureNumber(state, 3);
    // Each move touches only its own axis: moveOffsetV reads left and right after moveOffsetU has
    // set them, and keeps them. The order of the two calls therefore does not change the result.
    moveOffsetU(texture, u);
    moveOffsetV(texture, v);
    return 0;
}

extern "C" int lua_TextureComponent_setTextureOffsetX(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 2);
    moveOffsetU(texture, textureNumber(state, 2));
    return 0;
}

extern "C" int lua_TextureComponent_setTextureOffsetY(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 2);
    moveOffsetV(texture, textureNumber(state, 2));
    return 0;
}

extern "C" int lua_TextureComponent_getTextureRepeat(lua_State* state) {
    const TextureComponent* texture = selfTextureComponent(state, 1);
    // The repeat is the rect's extent on each axis. For example, left 0 and right 2 report a
    // horizontal repeat of 2.
    return pushTexturePair(state, texture->right() - texture->left(), texture->bottom() - texture->top());
}

extern "C" int lua_TextureComponent_setTextureRepeat(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 3);
    const float x = textureNumber(state, 2);
    const float y = textureNumber(state, 3);
    // The two calls change independent edges (right, then bottom), so both repeats are set in a
    // single call.
    setRepeatU(texture, x);
    setRepeatV(texture, y);
    return 0;
}

extern "C" int lua_TextureComponent_setTextureRepeatX(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 2);
    setRepeatU(texture, textureNumber(state, 2));
    return 0;
}

extern "C" int lua_TextureComponent_setTextureRepeatY(lua_State* state) {
    TextureComponent* texture = selfTextureComponent(state, 2);
    setRepeatV(texture, textureNumber(state, 2));
    return 0;
}
