// Scene.instantiate: a copy of a loaded scene's tree, detached, for the script to attach.
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldNode.h"

namespace dwen::lua {

// Adds instantiate to an existing "Scene" table if there is one, instead of replacing the table.
void registerSceneModule(lua_State* state) {
    setFunction(getOrCreateClass(state, "Scene"), "instantiate", lua_Scene_instantiate);
}

} // namespace dwen::lua

// Takes one Scene resource. A null pointer raises a Lua error. If instantiate returns non-zero,
// any root it wrote is discarded and null is passed to pushObject.
extern "C" int lua_Scene_instantiate(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    auto* scene = static_cast<dwen::Scene*>(dwen::lua::checkResourceOfKind(state, 1, dwen::ResourceKind::Scene));
    if (scene == nullptr) {
        return luaL_error(state, "Lua object pointer is NULL!");
    }
    dwen::WorldNode* root = nullptr;
    if (scene->instantiate(&root) != 0) {
        root = nullptr;
    }
    return dwen::lua::pushObject(state, root);
}
