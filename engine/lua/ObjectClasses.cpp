// The script-object classes (step 1 of the registration) and the Object methods.
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/lua/ScriptObjectRegistry.h"

namespace dwen::lua {

namespace {

// Each row gives a script class name, the object kind it stands for, and the global class its
// table takes as metatable.
struct ObjectClassRow {
    const char* name;
    BASE_OBJECT_TYPE type;
    const char* base;
};

// objectClassName returns the first row whose kind matches, and each kind appears in exactly one
// row. Bases are linked only after every class exists, so a row may name a base listed further
// down.
constexpr ObjectClassRow kObjectClasses[] = {
    {"Component", BASE_OBJECT_TYPE::COMPONENT, "Object"},
    {"WorldNode", BASE_OBJECT_TYPE::WORLD_NODE, "Object"},
    {"ScriptComponent", BASE_OBJECT_TYPE::SCRIPT, "Component"},
    {"VisualComponent", BASE_OBJECT_TYPE::VISUAL_COMPONENT, "Component"},
    {"MeshComponent", BASE_OBJECT_TYPE::MESH, "VisualComponent"},
    {"SpriteComponent", BASE_OBJECT_TYPE::SPRITE_COMPONENT, "VisualComponent"},
    {"AnimatedSpriteComponent", BASE_OBJECT_TYPE::ANIMATED_SPRITE, "VisualComponent"},
    {"TextureComponent", BASE_OBJECT_TYPE::TEXTURE_COMPONENT, "VisualComponent"},
    {"TilemapComponent", BASE_OBJECT_TYPE::TILEMAP, "VisualComponent"},
    {"LabelComponent", BASE_OBJECT_TYPE::LABEL, "VisualComponent"},
    {"CameraComponent", BASE_OBJECT_TYPE::CAMERA, "Component"},
    {"ClickableComponent", BASE_OBJECT_TYPE::CLICKABLE, "Component"},
    {"AnimatorComponent", BASE_OBJECT_TYPE::ANIMATOR, "Component"},
    {"SoundComponent", BASE_OBJECT_TYPE::SOUND, "Component"},
    {"SoundListenerComponent", BASE_OBJECT_TYPE::SOUND_LISTENER, "Component"},
};

} // namespace

// "Object" is made first because several rows use it as a base but it has no row of its own. The
// second loop runs only after every class table exists, so each base lookup finds a table; a
// single pass would fail wherever a base came later than its subclass.
void registerScriptObjectClasses(lua_State* state) {
    newClass(state, "Object");
    for (const ObjectClassRow& row : kObjectClasses) {
        newObjectClass(state, row.name, row.type);
    }
    for (const ObjectClassRow& row : kObjectClasses) {
        LuaValue::fromGlobal(state, row.name).setMetatable(LuaValue::fromGlobal(state, row.base));
    }
}

// Linear search over the table, so a kind without a row gives null, for example RESOURCE_HANDLE.
const char* objectClassName(BASE_OBJECT_TYPE type) {
    for (const ObjectClassRow& row : kObjectClasses) {
        if (row.type == type) {
            return row.name;
        }
    }
    return nullptr;
}

void registerObjectMethods(lua_State* state) {
    const LuaValue object = getOrCreateClass(state, "Object");
    setFunction(object, "isInstanceOf", lua_Object_isInstanceOf);
    setFunction(object, "getType", lua_Object_getType);
}

} // namespace dwen::lua

// Takes exactly two arguments: the object, which raises the null-pointer error when nil, and the
// class at index 2 that isInstanceOf tests against.
extern "C" int lua_Object_isInstanceOf(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    const dwen::BaseScriptObject* object =
        dwen::lua::requireObject(state, dwen::lua::checkScriptObject(state, 1));
    lua_pushboolean(state, dwen::lua::isInstanceOf(state, object, 2));
    return 1;
}

// Returns the metatable of the object's table, which is its class table as set by
// registerScriptObjectClasses, or nil when the table has none.
extern "C" int lua_Object_getType(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const dwen::BaseScriptObject* object =
        dwen::lua::requireObject(state, dwen::lua::checkScriptObject(state, 1));
    object->luaValue().push(state);
    // lua_getmetatable pushes nothing when it fails, so nil is pushed to keep one result on top.
    // The object's table stays below it, and only the top value is returned.
    if (lua_getmetatable(state, -1) == 0) {
        lua_pushnil(state);
    }
    return 1;
}
