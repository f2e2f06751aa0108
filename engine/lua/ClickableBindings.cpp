// Lua class ClickableComponent: layer, centre, shape, click listener, hit test, and the raycasts over the
// clickable world.
#include "engine/lua/ClickableBindings.h"

#include "engine/lua/ComponentCreate.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/scene/ClickableComponent.h"
#include "engine/scene/ClickableWorld.h"

namespace dwen::lua {

namespace {

// Mask used by the unfiltered raycasts; collectHits ignores it when filtering is off.
constexpr std::uint32_t kAllCategories = 0xFFFFFFFFu;

// Prologue of every instance method: the count is checked, self included, then argument 1 must be
// a CLICKABLE object.
ClickableComponent* selfClickable(lua_State* state, int count) {
    checkArgumentCount(state, count);
    return static_cast<ClickableComponent*>(
        requireObject(state, checkObjectOfType(state, BASE_OBJECT_TYPE::CLICKABLE, 1)));
}

float clickableNumber(lua_State* state, int index) {
    return static_cast<float>(luaL_checknumber(state, index));
}

int createClickable(lua_State* state) {
    return pushObject(state, createComponentForScript(state, COMPONENT_TYPE_CLICKABLE, 1));
}

int getLayer(lua_State* state) {
    lua_pushinteger(state, selfClickable(state, 1)->layer());
    return 1;
}

// A layer is stored and followed by updateWorldZIndex only when it changes, so setting the same
// layer does nothing. This function is also registered as setZIndex.
int setLayer(lua_State* state) {
    ClickableComponent* clickable = selfClickable(state, 2);
    const auto layer = static_cast<std::int32_t>(luaL_checkinteger(state, 2));
    if (layer != clickable->layer()) {
        clickable->setLayer(layer);
        clickable->updateWorldZIndex();
    }
    return 0;
}

int getWorldZIndex(lua_State* state) {
    lua_pushinteger(state, selfClickable(state, 1)->worldZIndex());
    return 1;
}

// Moves the layer by the difference, so the node's part stays.
int setWorldZIndex(lua_State* state) {
    ClickableComponent* clickable = selfClickable(state, 2);
    const auto world = static_cast<std::int32_t>(luaL_checkinteger(state, 2));
    if (world == clickable->worldZIndex()) {
        return 0;
    }
    // Example: layer 2 with world z-index 7 and a request for 10 gives 2 + 10 - 7 = 5. The sum
    // runs in unsigned 32-bit arithmetic, which wraps rather than overflowing, and is then turned
    // back into int32.
    const auto layer = static_cast<std::int32_t>(static_cast<std::uint32_t>(clickable->layer()) +
                                                 static_cast<std::uint32_t>(world) -
                                                 static_cast<std::uint32_t>(clickable->worldZIndex()));
    if (layer != clickable->layer()) {
        clickable->setLayer(layer);
        clickable->updateWorldZIndex();
    }
    return 0;
}

int getCenter(lua_State* state) {
    const float* center = selfClickable(state, 1)->center();
    lua_pushnumber(state, center[0]);
    lua_pushnumber(state, center[1]);
    return 2;
}

int setCenter(lua_State* state) {
    ClickableComponent* clickable = selfClickable(state, 3);
    clickable->setCenter(clickableNumber(state, 2), clickableNumber(state, 3));
    return 0;
}

int getShapeType(lua_State* state) {
    lua_pushinteger(state, selfClickable(state, 1)->shape());
    return 1;
}

int setBoxShape(lua_State* state) {
    ClickableComponent* clickable = selfClickable(state, 3);
    clickable->setBoxShape(clickableNumber(state, 2), clickableNumber(state, 3));
    return 0;
}

int getBoxShapeSize(lua_State* state) {
    const float* size = selfClickable(state, 1)->size();
    lua_pushnumber(state, size[0]);
    lua_pushnumber(state, size[1]);
    return 2;
}

int setCircleShape(lua_State* state) {
    ClickableComponent* clickable = selfClickable(state, 2);
    clickable->setCircleShape(clickableNumber(state, 2));
    return 0;
}

// Reads the first size entry, the same slot getBoxShapeSize returns as its first value.
int getCircleShapeRadius(lua_State* state) {
    lua_pushnumber(state, selfClickable(state, 1)->size()[0]);
    return 1;
}

int getClickListener(lua_State* state) {
    return pushObject(state, selfClickable(state, 1)->clickListener());
}

int setClickListener(lua_State* state) {
    ClickableComponent* clickable = selfClickable(state, 2);
    clickable->setClickListener(checkScriptObject(state, 2));
    return 0;
}

// Arguments 2 and 3 are the point, tested against this component's shape alone, not against the
// world.
int hitTest(lua_State* state) {
    ClickableComponent* clickable = selfClickable(state, 3);
    lua_pushboolean(state, clickable->hitTest(clickableNumber(state, 2), clickableNumber(state, 3)));
    return 1;
}

// Upvalue 1; null when it is not the live clickable world (a state that outlived its framework).
ClickableWorld* world(lua_State* state) {
    void* upvalue = getUpvalueUserdata(state);
    return upvalue != nullptr && upvalue == g_clickableWorld ? static_cast<ClickableWorld*>(upvalue) : nullptr;
}

// Reports 0 when the world upvalue is not the live world.
int getAutoRaycastMask(lua_State* state) {
    checkArgumentCount(state, 0);
    const ClickableWorld* clickables = world(state);
    lua_pushnumber(state, clickables != nullptr ? static_cast<double>(clickables->categoryMask) : 0.0);
    return 1;
}

// A mask set while the world is not live is dropped without error.
int setAutoRaycastMask(lua_State* state) {
    checkArgumentCount(state, 1);
    const auto mask = static_cast<std::uint32_t>(luaL_checkinteger(state, 1));
    if (ClickableWorld* clickables = world(state)) {
        clickables->categoryMask = mask;
    }
    return 0;
}

// Every running clickable the point hits, in list order; `filtered` limits them to the mask's categories.
void collectHits(lua_State* state, bool filtered, std::uint32_t mask, bool firstOnly,
                 Vector<const BaseScriptObject*>* hits) {
    const ClickableWorld* clickables = world(state);
    if (clickables == nullptr) {
        return;
    }
    // The raycasts are static and have no self, so the point is arguments 1 and 2.
    const float x = clickableNumber(state, 1);
    const float y = clickableNumber(state, 2);
    for (const ClickableComponent* clickable : clickables->clickables()) {
        // Three filters: the component is running, it is in the mask's categories when filtered,
        // and it is hit. With firstOnly, the first component in list order that passes ends the
        // search.
        if (!clickable->isRunning() || (filtered && !clickable->inCategories(mask)) || !clickable->hitTest(x, y)) {
            continue;
        }
        hits->push_back(clickable);
        if (firstOnly) {
            return;
        }
    }
}

// count is 2 or 3 arguments: x and y, plus the mask as argument 3 for the category versions. The
// Nearest variants push one object, passing null to pushObject when nothing is hit. The All
// variants push every hit as an array.
int raycast(lua_State* state, int count, bool filtered, bool firstOnly) {
    checkArgumentCount(state, count);
    const std::uint32_t mask = filtered ? static_cast<std::uint32_t>(luaL_checkinteger(state, 3)) : kAllCategories;
    Vector<const BaseScriptObject*> hits;
    collectHits(state, filtered, mask, firstOnly, &hits);
    if (firstOnly) {
        return pushObject(state, hits.empty() ? nullptr : hits.front());
    }
    return pushObjectArray(state, hits.data(), hits.size());
}

int raycastNearest(lua_State* state) {
    return raycast(state, 2, false, true);
}

int raycastNearestInCategories(lua_State* state) {
    return raycast(state, 3, true, true);
}

int raycastAll(lua_State* state) {
    return raycast(state, 2, false, false);
}

int raycastAllInCategories(lua_State* state) {
    return raycast(state, 3, true, false);
}

} // namespace

void registerClickableComponentMethods(lua_State* state) {
    const LuaValue clickable = getOrCreateClass(state, "ClickableComponent");
    setFunction(clickable, "create", createClickable);
    setFunction(clickable, "getLayer", getLayer);
    setFunction(clickable, "setLayer", setLayer);
    // getZIndex and setZIndex are the same functions as getLayer and setLayer.
    setFunction(clickable, "getZIndex", getLayer);
    setFunction(clickable, "setZIndex", setLayer);
    setFunction(clickable, "getWorldZIndex", getWorldZIndex);
    setFunction(clickable, "setWorldZIndex", setWorldZIndex);
    setFunction(clickable, "getCenter", getCenter);
    setFunction(clickable, "setCenter", setCenter);
    setFunction(clickable, "getShapeType", getShapeType);
    setFunction(clickable, "setBoxShape", setBoxShape);
    setFunction(clickable, "getBoxShapeSize", getBoxShapeSize);
    setFunction(clickable, "setCircleShape", setCircleShape);
    setFunction(clickable, "getCircleShapeRadius", getCircleShapeRadius);
    setFunction(clickable, "getClickListener", getClickListener);
    setFunction(clickable, "setClickListener", setClickListener);
    setFunction(clickable, "hitTest", hitTest);

    // The raycast and mask functions close over g_clickableWorld as it is now. world() later
    // compares that value with the current one, so after the world is replaced they behave as if
    // no clickable exists.
    const LuaValue upvalue = LuaValue::fromLightUserdata(g_clickableWorld);
    // Captures clickable, upvalue and state by reference, which holds because the lambda is only
    // called within this function.
    const auto closure = [&](const char* name, lua_CFunction function) {
        clickable.setField(name, LuaValue::fromClosure(state, function, upvalue));
    };
    closure("getAutoRaycastMask", getAutoRaycastMask);
    closure("setAutoRaycastMask", setAutoRaycastMask);
    closure("raycastNearest", raycastNearest);
    closure("raycastNearestInCategories", raycastNearestInCategories);
    closure("raycastAll", raycastAll);
    closure("raycastAllInCategories", raycastAllInCategories);
}

} // namespace dwen::lua
