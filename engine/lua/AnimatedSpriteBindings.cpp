// Lua class AnimatedSpriteComponent: a sprite animation played frame by frame.
#include "engine/lua/AnimatedSpriteBindings.h"

#include "engine/lua/ComponentCreate.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/resources/SpriteResources.h"
#include "engine/scene/AnimatedSpriteComponent.h"

namespace dwen::lua {

namespace {

// One method-table row: the name Lua sees and the C function bound to it.
struct AnimatedSpriteFunction {
    const char* name;
    lua_CFunction function;
};

// Each row is installed on the AnimatedSpriteComponent class at registration, so a new Lua method
// needs both a row here and its extern "C" function below.
constexpr AnimatedSpriteFunction kAnimatedSpriteFunctions[] = {
    {"create", lua_AnimatedSpriteComponent_create},
    {"increaseTime", lua_AnimatedSpriteComponent_increaseTime},
    {"isLooped", lua_AnimatedSpriteComponent_isLooped},
    {"setLoop", lua_AnimatedSpriteComponent_setLoop},
    {"isAutoUpdated", lua_AnimatedSpriteComponent_isAutoUpdated},
    {"setAutoUpdate", lua_AnimatedSpriteComponent_setAutoUpdate},
    {"getSpriteAnimation", lua_AnimatedSpriteComponent_getSpriteAnimation},
    {"setSpriteAnimation", lua_AnimatedSpriteComponent_setSpriteAnimation},
    {"changeAnimation", lua_AnimatedSpriteComponent_changeAnimation},
    {"restart", lua_AnimatedSpriteComponent_restart},
    {"animEnded", lua_AnimatedSpriteComponent_animEnded},
    {"getAnchor", lua_AnimatedSpriteComponent_getAnchor},
    {"isFlippedHorizontal", lua_AnimatedSpriteComponent_isFlippedHorizontal},
    {"isFlippedVertical", lua_AnimatedSpriteComponent_isFlippedVertical},
    {"setFlipHorizontal", lua_AnimatedSpriteComponent_setFlipHorizontal},
    {"setFlipVertical", lua_AnimatedSpriteComponent_setFlipVertical},
};

// Checks the exact argument count, self included, before anything else. Argument 1 must then be an
// animated sprite object, which requireObject resolves. For example, setLoop passes 2: self and
// the boolean.
AnimatedSpriteComponent* selfAnimatedSprite(lua_State* state, int argumentCount) {
    checkArgumentCount(state, argumentCount);
    return static_cast<AnimatedSpriteComponent*>(
        requireObject(state, checkObjectOfType(state, BASE_OBJECT_TYPE::ANIMATED_SPRITE, 1)));
}

// The animation resource is always read from argument 2, right after self.
SpriteAnimationResource* checkAnimation(lua_State* state) {
    return static_cast<SpriteAnimationResource*>(
        checkResourceOfKind(state, 2, ResourceKind::SpriteAnimationResource));
}

} // namespace

void registerAnimatedSpriteComponentMethods(lua_State* state) {
    // Reuses the class table if it exists, otherwise makes it, then adds each function from the
    // table under its name.
    const LuaValue animated = getOrCreateClass(state, "AnimatedSpriteComponent");
    for (const AnimatedSpriteFunction& row : kAnimatedSpriteFunctions) {
        setFunction(animated, row.name, row.function);
    }
}

} // namespace dwen::lua

using dwen::lua::checkAnimation;
using dwen::lua::selfAnimatedSprite;

extern "C" int lua_AnimatedSpriteComponent_create(lua_State* state) {
    // Creation goes through the shared component helper with the animated sprite type, and its
    // count of pushed values is returned unchanged.
    return dwen::lua::pushCreatedComponent(state, dwen::COMPONENT_TYPE_ANIMATED_SPRITE);
}

extern "C" int lua_AnimatedSpriteComponent_increaseTime(lua_State* state) {
    dwen::AnimatedSpriteComponent* sprite = selfAnimatedSprite(state, 2);
    // The Lua number is narrowed to float; the animation state decides any frame changes or
    // looping that follow.
    sprite->state().advance(static_cast<float>(luaL_checknumber(state, 2)));
    return 0;
}

extern "C" int lua_AnimatedSpriteComponent_isLooped(lua_State* state) {
    lua_pushboolean(state, selfAnimatedSprite(state, 1)->state().looped);
    return 1;
}

extern "C" int lua_AnimatedSpriteComponent_setLoop(lua_State* state) {
    dwen::AnimatedSpriteComponent* sprite = selfAnimatedSprite(state, 2);
    sprite->state().looped = dwen::lua::checkBoolean(state, 2);
    return 0;
}

extern "C" int lua_AnimatedSpriteComponent_isAutoUpdated(lua_State* state) {
    lua_pushboolean(state, selfAnimatedSprite(state, 1)->isAutoUpdated());
    return 1;
}

extern "C" int lua_AnimatedSpriteComponent_setAutoUpdate(lua_State* state) {
    dwen::AnimatedSpriteComponent* sprite = selfAnimatedSprite(state, 2);
    sprite->setAutoUpdate(dwen::lua::checkBoolean(state, 2));
    return 0;
}

extern "C" int lua_AnimatedSpriteComponent_getSpriteAnimation(lua_State* state) {
    // Returns however many values pushResource pushed for the current animation.
    return dwen::lua::pushResource(state, selfAnimatedSprite(state, 1)->state().animation);
}

extern "C" int lua_AnimatedSpriteComponent_setSpriteAnimation(lua_State* state) {
    dwen::AnimatedSpriteComponent* sprite = selfAnimatedSprite(state, 2);
    sprite->setAnimation(checkAnimation(state));
    return 0;
}

extern "C" int lua_AnimatedSpriteComponent_changeAnimation(lua_State* state) {
    dwen::AnimatedSpriteComponent* sprite = selfAnimatedSprite(state, 2);
    // Same argument checks as setSpriteAnimation; the two differ only in which component method
    // receives the resource.
    sprite->changeAnimation(checkAnimation(state));
    return 0;
}

extern "C" int lua_AnimatedSpriteComponent_restart(lua_State* state) {
    // Frame index and time are reset on the state directly, then applyCurrentFrame brings the quad
    // in line with frame 0.
    dwen::SpriteAnimationState& animation = selfAnimatedSprite(state, 1)->state();
    animation.frameIndex = 0;
    animation.time = 0.0f;
    animation.applyCurrentFrame();
    return 0;
}

extern "C" int lua_AnimatedSpriteComponent_animEnded(lua_State* state) {
    // Reports the state's isFinished, the same state that increaseTime advances.
    lua_pushboolean(state, selfAnimatedSprite(state, 1)->state().isFinished());
    return 1;
}

extern "C" int lua_AnimatedSpriteComponent_getAnchor(lua_State* state) {
    // The anchor is the current frame's origin, returned as two numbers, x first.
    const dwen::SpriteFrame& frame = selfAnimatedSprite(state, 1)->state().quad.frame();
    lua_pushnumber(state, static_cast<lua_Number>(frame.originX));
    lua_pushnumber(state, static_cast<lua_Number>(frame.originY));
    return 2;
}

extern "C" int lua_AnimatedSpriteComponent_isFlippedHorizontal(lua_State* state) {
    // flips() is a bit set, so each getter tests only its own flag.
    lua_pushboolean(
        state, (selfAnimatedSprite(state, 1)->state().quad.flips() & dwen::SpriteQuad::kFlipHorizontal) != 0);
    return 1;
}

extern "C" int lua_AnimatedSpriteComponent_isFlippedVertical(lua_State* state) {
    lua_pushboolean(
        state, (selfAnimatedSprite(state, 1)->state().quad.flips() & dwen::SpriteQuad::kFlipVertical) != 0);
    return 1;
}

extern "C" int lua_AnimatedSpriteComponent_setFlipHorizontal(lua_State* state) {
    dwen::AnimatedSpriteComponent* sprite = selfAnimatedSprite(state, 2);
    // Each setter changes only its own flag on the quad and leaves the other flag as it was.
    sprite->state().quad.setFlipHorizontal(dwen::lua::checkBoolean(state, 2));
    return 0;
}

extern "C" int lua_AnimatedSpriteComponent_setFlipVertical(lua_State* state) {
    dwen::AnimatedSpriteComponent* sprite = selfAnimatedSprite(state, 2);
    sprite->state().quad.setFlipVertical(dwen::lua::checkBoolean(state, 2));
    return 0;
}
