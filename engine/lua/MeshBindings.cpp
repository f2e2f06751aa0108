// Lua class MeshComponent: script-made triangles given as one flat array of vertex numbers.
#include "engine/lua/MeshBindings.h"

#include "engine/lua/ComponentCreate.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/scene/MeshComponent.h"

#include <cstddef>

namespace dwen::lua {

namespace {

// One row of the registration table: the Lua-visible name and its C function.
struct MeshFunction {
    const char* name;
    lua_CFunction function;
};

// Registration walks these rows in order, so their order is the order in which the functions are
// set on the class.
constexpr MeshFunction kMeshFunctions[] = {
    {"create", lua_MeshComponent_create},
    {"getTexture", lua_MeshComponent_getTexture},
    {"setTexture", lua_MeshComponent_setTexture},
    {"getTrianglesCount", lua_MeshComponent_getTrianglesCount},
    {"setTriangles", lua_MeshComponent_setTriangles},
};

// The count is checked before argument 1 is read, so a wrong count raises its own message; a nil
// or dead object yields null and requireObject then raises.
MeshComponent* selfMesh(lua_State* state, int argumentCount) {
    checkArgumentCount(state, argumentCount);
    return static_cast<MeshComponent*>(
        requireObject(state, checkObjectOfType(state, BASE_OBJECT_TYPE::MESH, 1)));
}

} // namespace

void registerMeshComponentMethods(lua_State* state) {
    const LuaValue mesh = getOrCreateClass(state, "MeshComponent");
    for (const MeshFunction& row : kMeshFunctions) {
        // Each function is stored under its name on the MeshComponent class value.
        setFunction(mesh, row.name, row.function);
    }
}

} // namespace dwen::lua

using dwen::MeshComponent;
using dwen::lua::selfMesh;

extern "C" int lua_MeshComponent_create(lua_State* state) {
    return dwen::lua::pushCreatedComponent(state, dwen::COMPONENT_TYPE_MESH);
}

extern "C" int lua_MeshComponent_getTexture(lua_State* state) {
    return dwen::lua::pushResource(state, selfMesh(state, 1)->texture());
}

extern "C" int lua_MeshComponent_setTexture(lua_State* state) {
    // Checking the count first guarantees that argument 2 exists before the texture is read from
    // it.
    MeshComponent* mesh = selfMesh(state, 2);
    mesh->setTexture(dwen::lua::checkLoadedTexture(state, 2));
    return 0;
}

extern "C" int lua_MeshComponent_getTrianglesCount(lua_State* state) {
    lua_pushinteger(state, selfMesh(state, 1)->triangleCount());
    return 1;
}

// Eight numbers per vertex, read raw (non-numbers count as 0). A length that is no whole number of
// vertices, or more vertices than the mesh holds, leaves nothing to draw and raises nothing.
extern "C" int lua_MeshComponent_setTriangles(lua_State* state) {
    MeshComponent* mesh = selfMesh(state, 2);
    luaL_checktype(state, 2, LUA_TTABLE);
    // Cleared before the checks, so a rejected table still leaves the mesh with no vertices.
    mesh->clearVertexCount();
    const std::size_t length = lua_objlen(state, 2);
    const std::size_t perVertex = MeshComponent::kFloatsPerVertex;
    // Example with eight numbers per vertex: 24 numbers pass as 3 vertices; 20 leave a remainder
    // of 4 and return.
    if (length % perVertex != 0 ||
        length / perVertex > static_cast<std::size_t>(MeshComponent::kMaxVertices)) {
        return 0;
    }
    float* vertices = mesh->vertexStorage();
    for (std::size_t i = 0; i < length; ++i) {
        // rawgeti skips "__index"; lua_tonumber also converts numeric strings.
        lua_rawgeti(state, 2, static_cast<int>(i + 1));
        vertices[i] = static_cast<float>(lua_tonumber(state, -1));
        lua_pop(state, 1);
    }
    // The vertex count is set only after every number is in storage.
    mesh->useVertices(static_cast<std::int32_t>(length / perVertex));
    return 0;
}
