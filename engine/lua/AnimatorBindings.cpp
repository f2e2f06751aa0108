// Lua classes AnimatorComponent, Scene (instantiate) and SceneAnimation (getDuration).
#include "engine/lua/AnimatorBindings.h"

#include "engine/lua/ComponentCreate.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/scene/AnimatorComponent.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScriptScope.h"
#include "engine/scene/WorldNode.h"
#include "engine/scene/animation/SceneAnimation.h"

namespace dwen::lua {

namespace {

// Shared prologue of every animator method. It checks the argument count, self included, then
// checks argument 1 as an ANIMATOR object and passes it through requireObject before the cast.
AnimatorComponent* selfAnimator(lua_State* state, int argumentCount) {
    checkArgumentCount(state, argumentCount);
    return static_cast<AnimatorComponent*>(
        requireObject(state, checkObjectOfType(state, BASE_OBJECT_TYPE::ANIMATOR, 1)));
}

// Lua numbers are lua_Number, a double in default builds, narrowed here to float. luaL_checknumber
// raises a Lua error for a non-number argument.
float checkFloat(lua_State* state, int index) { return static_cast<float>(luaL_checknumber(state, index)); }

// Name and C function of one class entry, so the animator table can be registered in a loop.
struct Function {
    const char* name;
    lua_CFunction function;
};

// Installed in this order by registerAnimatorBindings. To expose a new method, add a row here and
// declare its extern "C" function in the header.
constexpr Function kAnimatorFunctions[] = {
    {"create", lua_AnimatorComponent_create},
    {"getSceneAnimation", lua_AnimatorComponent_getSceneAnimation},
    {"setSceneAnimation", lua_AnimatorComponent_setSceneAnimation},
    {"isLooped", lua_AnimatorComponent_isLooped},
    {"setLoop", lua_AnimatorComponent_setLoop},
    {"getSpeed", lua_AnimatorComponent_getSpeed},
    {"setSpeed", lua_AnimatorComponent_setSpeed},
    {"getCurrentTime", lua_AnimatorComponent_getCurrentTime},
    {"setCurrentTime", lua_AnimatorComponent_setCurrentTime},
    {"advanceCurrentTime", lua_AnimatorComponent_advanceCurrentTime},
    {"isPlaying", lua_AnimatorComponent_isPlaying},
    {"isPaused", lua_AnimatorComponent_isPaused},
    {"isStopped", lua_AnimatorComponent_isStopped},
    {"play", lua_AnimatorComponent_play},
    {"stop", lua_AnimatorComponent_stop},
    {"replay", lua_AnimatorComponent_replay},
    {"reset", lua_AnimatorComponent_reset},
    {"getDuration", lua_AnimatorComponent_getDuration},
    {"resolveBindings", lua_AnimatorComponent_resolveBindings},
    {"callEventHandlers", lua_AnimatorComponent_callEventHandlers},
    {"getEventListener", lua_AnimatorComponent_getEventListener},
    {"setEventListener", lua_AnimatorComponent_setEventListener},
};

} // namespace

// Scene and SceneAnimation each get one function, then every row of kAnimatorFunctions is set on
// AnimatorComponent. All of them are plain functions without upvalues, so each finds its object
// through argument 1.
void registerAnimatorBindings(lua_State* state) {
    setFunction(getOrCreateClass(state, "Scene"), "instantiate", lua_Scene_instantiate);
    setFunction(getOrCreateClass(state, "SceneAnimation"), "getDuration", lua_SceneAnimation_getDuration);
    const LuaValue animator = getOrCreateClass(state, "AnimatorComponent");
    for (const Function& row : kAnimatorFunctions) {
        setFunction(animator, row.name, row.function);
    }
}

} // namespace dwen::lua

using dwen::lua::checkFloat;
using dwen::lua::selfAnimator;

// Argument index 1 is handed to createComponentForScript, and whatever it returns is pushed as an
// object.
extern "C" int lua_AnimatorComponent_create(lua_State* state) {
    return dwen::lua::pushObject(state, dwen::lua::createComponentForScript(state, dwen::COMPONENT_TYPE_ANIMATOR, 1));
}

extern "C" int lua_AnimatorComponent_getSceneAnimation(lua_State* state) {
    return dwen::lua::pushResource(state, selfAnimator(state, 1)->sceneAnimation());
}

// Self plus the animation. Argument 2 must be a SceneAnimation resource before it is cast and
// stored.
extern "C" int lua_AnimatorComponent_setSceneAnimation(lua_State* state) {
    dwen::AnimatorComponent* animator = selfAnimator(state, 2);
    dwen::Resource* animation = dwen::lua::checkResourceOfKind(state, 2, dwen::ResourceKind::SceneAnimation);
    animator->setSceneAnimation(static_cast<dwen::SceneAnimation*>(animation));
    return 0;
}

extern "C" int lua_AnimatorComponent_isLooped(lua_State* state) {
    lua_pushboolean(state, selfAnimator(state, 1)->looped);
    return 1;
}

extern "C" int lua_AnimatorComponent_setLoop(lua_State* state) {
    dwen::AnimatorComponent* animator = selfAnimator(state, 2);
    animator->looped = dwen::lua::checkBoolean(state, 2);
    return 0;
}

extern "C" int lua_AnimatorComponent_getSpeed(lua_State* state) {
    lua_pushnumber(state, static_cast<lua_Number>(selfAnimator(state, 1)->speed));
    return 1;
}

extern "C" int lua_AnimatorComponent_setSpeed(lua_State* state) {
    dwen::AnimatorComponent* animator = selfAnimator(state, 2);
    animator->speed = checkFloat(state, 2);
    return 0;
}

extern "C" int lua_AnimatorComponent_getCurrentTime(lua_State* state) {
    lua_pushnumber(state, static_cast<lua_Number>(selfAnimator(state, 1)->currentTime()));
    return 1;
}

// setCurrentTime jumps to the given time, while advanceCurrentTime below moves by a delta through
// advance().
extern "C" int lua_AnimatorComponent_setCurrentTime(lua_State* state) {
    dwen::AnimatorComponent* animator = selfAnimator(state, 2);
    animator->setCurrentTime(checkFloat(state, 2));
    return 0;
}

extern "C" int lua_AnimatorComponent_advanceCurrentTime(lua_State* state) {
    dwen::AnimatorComponent* animator = selfAnimator(state, 2);
    animator->advance(checkFloat(state, 2));
    return 0;
}

// Playing, paused and stopped come from two values. Playing and active means playing, playing but
// inactive means paused, and not playing means stopped. So exactly one of the three queries is
// true for any animator.
extern "C" int lua_AnimatorComponent_isPlaying(lua_State* state) {
    const dwen::AnimatorComponent* animator = selfAnimator(state, 1);
    lua_pushboolean(state, animator->playing && animator->isActive());
    return 1;
}

extern "C" int lua_AnimatorComponent_isPaused(lua_State* state) {
    const dwen::AnimatorComponent* animator = selfAnimator(state, 1);
    lua_pushboolean(state, animator->playing && !animator->isActive());
    return 1;
}

extern "C" int lua_AnimatorComponent_isStopped(lua_State* state) {
    lua_pushboolean(state, !selfAnimator(state, 1)->playing);
    return 1;
}

// play and stop only flip the flag; neither evaluates tracks or moves the current time.
extern "C" int lua_AnimatorComponent_play(lua_State* state) {
    selfAnimator(state, 1)->playing = true;
    return 0;
}

extern "C" int lua_AnimatorComponent_stop(lua_State* state) {
    selfAnimator(state, 1)->playing = false;
    return 0;
}

// Every track is evaluated first, and only then is the animator marked playing.
extern "C" int lua_AnimatorComponent_replay(lua_State* state) {
    dwen::AnimatorComponent* animator = selfAnimator(state, 1);
    // A track may destroy the animator: its memory is held until the flag is set.
    const dwen::ScriptScope scope;
    animator->evaluateAll();
    animator->playing = true;
    return 0;
}

// Evaluates every track without touching the playing flag, so a stopped animator stays stopped.
extern "C" int lua_AnimatorComponent_reset(lua_State* state) {
    selfAnimator(state, 1)->evaluateAll();
    return 0;
}

extern "C" int lua_AnimatorComponent_getDuration(lua_State* state) {
    lua_pushnumber(state, static_cast<lua_Number>(selfAnimator(state, 1)->duration()));
    return 1;
}

extern "C" int lua_AnimatorComponent_resolveBindings(lua_State* state) {
    selfAnimator(state, 1)->resolveBindings();
    return 0;
}

// Three arguments: self, then the from and to times, passed in that order to callEventHandlers.
extern "C" int lua_AnimatorComponent_callEventHandlers(lua_State* state) {
    dwen::AnimatorComponent* animator = selfAnimator(state, 3);
    const float from = checkFloat(state, 2);
    const float to = checkFloat(state, 3);
    animator->callEventHandlers(from, to);
    return 0;
}

extern "C" int lua_AnimatorComponent_getEventListener(lua_State* state) {
    return dwen::lua::pushObject(state, selfAnimator(state, 1)->eventListener());
}

// Argument 2 goes through checkScriptObject before it becomes the listener.
extern "C" int lua_AnimatorComponent_setEventListener(lua_State* state) {
    dwen::AnimatorComponent* animator = selfAnimator(state, 2);
    animator->setEventListener(dwen::lua::checkScriptObject(state, 2));
    return 0;
}

// A static SceneAnimation function: argument 1 is the resource itself, not a component, so it has
// no self prologue.
extern "C" int lua_SceneAnimation_getDuration(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    dwen::Resource* resource = dwen::lua::checkResourceOfKind(state, 1, dwen::ResourceKind::SceneAnimation);
    if (resource == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    lua_pushnumber(state, static_cast<lua_Number>(static_cast<dwen::SceneAnimation*>(resource)->duration()));
    return 1;
}

// Argument 1 is the Scene resource. instantiate writes the root node through its out-parameter and
// reports failure with a nonzero result, which reaches Lua as nil instead of an object.
extern "C" int lua_Scene_instantiate(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    dwen::Resource* resource = dwen::lua::checkResourceOfKind(state, 1, dwen::ResourceKind::Scene);
    if (resource == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    dwen::WorldNode* root = nullptr;
    if (static_cast<dwen::Scene*>(resource)->instantiate(&root) != 0) {
        lua_pushnil(state);
        return 1;
    }
    return dwen::lua::pushObject(state, root);
}
