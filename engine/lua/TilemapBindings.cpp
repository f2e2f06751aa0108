// Lua class TilemapComponent: grid and tile sizes of a tile map.
#include "engine/lua/TilemapBindings.h"

#include "engine/lua/ComponentCreate.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/scene/TilemapComponent.h"

namespace dwen::lua {

namespace {

// One registration row: the Lua-side name and its C function.
struct TilemapFunction {
    const char* name;
    lua_CFunction function;
};

// Registered in this row order. The header's count of seven must stay in step with the number of
// rows.
constexpr TilemapFunction kTilemapFunctions[] = {
    {"create", lua_TilemapComponent_create},
    {"getTileSizeScreen", lua_TilemapComponent_getTileSizeScreen},
    {"setTileSizeScreen", lua_TilemapComponent_setTileSizeScreen},
    {"getTileSizeTexture", lua_TilemapComponent_getTileSizeTexture},
    {"setTileSizeTexture", lua_TilemapComponent_setTileSizeTexture},
    {"getTileGridSize", lua_TilemapComponent_getTileGridSize},
    {"setTileGridSize", lua_TilemapComponent_setTileGridSize},
};

// Checks the argument count, then requires argument 1 to be a TILEMAP object, passed through
// requireObject.
TilemapComponent* selfTilemap(lua_State* state, int argumentCount) {
    checkArgumentCount(state, argumentCount);
    return static_cast<TilemapComponent*>(
        requireObject(state, checkObjectOfType(state, BASE_OBJECT_TYPE::TILEMAP, 1)));
}

// Raises for a non-number and narrows the value to float.
float tilemapNumber(lua_State* state, int index) {
    return static_cast<float>(luaL_checknumber(state, index));
}

// Pushes x and then y, and returns 2 as the result count.
int pushTilemapPair(lua_State* state, float x, float y) {
    lua_pushnumber(state, static_cast<lua_Number>(x));
    lua_pushnumber(state, static_cast<lua_Number>(y));
    return 2;
}

} // namespace

// Creates or reuses the "TilemapComponent" class table and stores one function per row of
// kTilemapFunctions.
void registerTilemapComponentMethods(lua_State* state) {
    const LuaValue tilemap = getOrCreateClass(state, "TilemapComponent");
    for (const TilemapFunction& row : kTilemapFunctions) {
        setFunction(tilemap, row.name, row.function);
    }
}

} // namespace dwen::lua

using dwen::TilemapComponent;
using dwen::lua::pushTilemapPair;
using dwen::lua::selfTilemap;
using dwen::lua::tilemapNumber;

extern "C" int lua_TilemapComponent_create(lua_State* state) {
    // Delegates entirely to pushCreatedComponent with the tile map component type.
    return dwen::lua::pushCreatedComponent(state, dwen::COMPONENT_TYPE_TILEMAP);
}

extern "C" int lua_TilemapComponent_getTileSizeScreen(lua_State* state) {
    const TilemapComponent* tilemap = selfTilemap(state, 1);
    // The on-screen tile size is returned as width, then height.
    return pushTilemapPair(state, tilemap->tileWidth(), tilemap->tileHeight());
}

extern "C" int lua_TilemapComponent_setTileSizeScreen(lua_State* state) {
    TilemapComponent* tilemap = selfTilemap(state, 3);
    const float width = tilemapNumber(state, 2);
    const float height = tilemapNumber(state, 3);
    // Three arguments: the tile map, the width and the height. Both values are read before
    // anything changes, so a bad height leaves the size untouched.
    tilemap->setTileSize(width, height);
    return 0;
}

extern "C" int lua_TilemapComponent_getTileSizeTexture(lua_State* state) {
    const TilemapComponent* tilemap = selfTilemap(state, 1);
    // The tile size in the texture is kept separate from the on-screen tile size above.
    return pushTilemapPair(state, tilemap->textureTileWidth(), tilemap->textureTileHeight());
}

extern "C" int lua_TilemapComponent_setTileSizeTexture(lua_State* state) {
    TilemapComponent* tilemap = selfTilemap(state, 3);
    const float width = tilemapNumber(state, 2);
    const float height = tilemapNumber(state, 3);
    // Same argument order as setTileSizeScreen, but it writes the texture tile size.
    tilemap->setTextureTileSize(width, height);
    return 0;
}

extern "C" int lua_TilemapComponent_getTileGridSize(lua_State* state) {
    const TilemapComponent* tilemap = selfTilemap(state, 1);
    // The grid size is pushed as Lua integers, columns first, unlike the float pairs the other
    // getters push.
    lua_pushinteger(state, tilemap->gridWidth());
    lua_pushinteger(state, tilemap->gridHeight());
    return 2;
}

// A negative size or more than kMaxTileCells cells raises the argument error and keeps the grid.
extern "C" int lua_TilemapComponent_setTileGridSize(lua_State* state) {
    TilemapComponent* tilemap = selfTilemap(state, 3);
    const lua_Integer columns = luaL_checkinteger(state, 2);
    const lua_Integer rows = luaL_checkinteger(state, 3);
    // luaL_argerror does not return. When both values are negative, only argument 2 is blamed,
    // because the columns check comes first.
    if (columns < 0) {
        luaL_argerror(state, 2, "negative grid size");
    }
    if (rows < 0) {
        luaL_argerror(state, 3, "negative grid size");
    }
    // The check runs on the full lua_Integer values, before the 32-bit narrowing below. A size of
    // zero passes both sign checks.
    if (!TilemapComponent::gridSizeAllowed(columns, rows)) {
        luaL_argerror(state, 3, "too many cells");
    }
    // Reached only after every check has passed, so the grid is never changed when any check
    // fails.
    tilemap->setTileGridSize(static_cast<std::int32_t>(columns), static_cast<std::int32_t>(rows));
    return 0;
}
