// Lua class WorldNode: hierarchy, components, enabled/visible state, transforms, layering, colour, name
// and category of one node; and the hierarchy closures over the world root.
#include "engine/lua/WorldNodeBindings.h"

#include "engine/lua/LuaArguments.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/scene/Component.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"

#include <cmath>

namespace dwen::lua {

// Fills the "WorldNode" class table with plain functions. The three hierarchy functions that need
// the world root are added separately by registerWorldNodeHierarchy.
void registerWorldNodeMethods(lua_State* state) {
    const LuaValue node = getOrCreateClass(state, "WorldNode");
    setFunction(node, "create", lua_WorldNode_create);
    setFunction(node, "getParentNode", lua_WorldNode_getParentNode);
    setFunction(node, "getFirstChildNode", lua_WorldNode_getFirstChildNode);
    setFunction(node, "getLastChildNode", lua_WorldNode_getLastChildNode);
    setFunction(node, "getSiblingNode", lua_WorldNode_getSiblingNode);
    setFunction(node, "getPreviousSiblingNode", lua_WorldNode_getPreviousSiblingNode);
    setFunction(node, "addChildNode", lua_WorldNode_addChildNode);
    setFunction(node, "removeChildNode", lua_WorldNode_removeChildNode);
    setFunction(node, "setNewParent", lua_WorldNode_setNewParent);
    setFunction(node, "getChildByName", lua_WorldNode_getChildByName);
    setFunction(node, "attachComponent", lua_WorldNode_attachComponent);
    setFunction(node, "detachComponent", lua_WorldNode_detachComponent);
    setFunction(node, "getAllComponents", lua_WorldNode_getAllComponents);
    setFunction(node, "getComponent", lua_WorldNode_getComponent);
    setFunction(node, "getComponents", lua_WorldNode_getComponents);
    setFunction(node, "setEnabled", lua_WorldNode_setEnabled);
    setFunction(node, "enable", lua_WorldNode_enable);
    setFunction(node, "disable", lua_WorldNode_disable);
    setFunction(node, "isEnabled", lua_WorldNode_isEnabled);
    setFunction(node, "isSelfEnabled", lua_WorldNode_isSelfEnabled);
    setFunction(node, "getLocalTransform", lua_WorldNode_getLocalTransform);
    setFunction(node, "getWorldTransform", lua_WorldNode_getWorldTransform);
    setFunction(node, "setLocalTransform", lua_WorldNode_setLocalTransform);
    setFunction(node, "setWorldTransform", lua_WorldNode_setWorldTransform);
    setFunction(node, "setLocalPosition", lua_WorldNode_setLocalPosition);
    setFunction(node, "setLocalPositionX", lua_WorldNode_setLocalPositionX);
    setFunction(node, "setLocalPositionY", lua_WorldNode_setLocalPositionY);
    setFunction(node, "setWorldPosition", lua_WorldNode_setWorldPosition);
    setFunction(node, "getLocalPosition", lua_WorldNode_getLocalPosition);
    setFunction(node, "getLocalPositionX", lua_WorldNode_getLocalPositionX);
    setFunction(node, "getLocalPositionY", lua_WorldNode_getLocalPositionY);
    setFunction(node, "getWorldPosition", lua_WorldNode_getWorldPosition);
    setFunction(node, "translate", lua_WorldNode_translate);
    setFunction(node, "getLocalRotation", lua_WorldNode_getLocalRotation);
    setFunction(node, "getWorldRotation", lua_WorldNode_getWorldRotation);
    setFunction(node, "setLocalRotation", lua_WorldNode_setLocalRotation);
    setFunction(node, "setWorldRotation", lua_WorldNode_setWorldRotation);
    setFunction(node, "rotate", lua_WorldNode_rotate);
    setFunction(node, "getLocalScale", lua_WorldNode_getLocalScale);
    setFunction(node, "getLocalScaleX", lua_WorldNode_getLocalScaleX);
    setFunction(node, "getLocalScaleY", lua_WorldNode_getLocalScaleY);
    setFunction(node, "getWorldScale", lua_WorldNode_getWorldScale);
    setFunction(node, "setLocalScale", lua_WorldNode_setLocalScale);
    setFunction(node, "setLocalScaleX", lua_WorldNode_setLocalScaleX);
    setFunction(node, "setLocalScaleY", lua_WorldNode_setLocalScaleY);
    setFunction(node, "scale", lua_WorldNode_scale);
    setFunction(node, "getXAxis", lua_WorldNode_getXAxis);
    setFunction(node, "getYAxis", lua_WorldNode_getYAxis);
    setFunction(node, "getZIndex", lua_WorldNode_getZIndex);
    setFunction(node, "setZIndex", lua_WorldNode_setZIndex);
    setFunction(node, "getWorldZIndex", lua_WorldNode_getWorldZIndex);
    setFunction(node, "setWorldZIndex", lua_WorldNode_setWorldZIndex);
    setFunction(node, "localToWorldPosition", lua_WorldNode_localToWorldPosition);
    setFunction(node, "localToWorldDirection", lua_WorldNode_localToWorldDirection);
    setFunction(node, "worldToLocalPosition", lua_WorldNode_worldToLocalPosition);
    setFunction(node, "worldToLocalDirection", lua_WorldNode_worldToLocalDirection);
    setFunction(node, "destroy", lua_WorldNode_destroy);
    setFunction(node, "isDestroyed", lua_WorldNode_isDestroyed);
    setFunction(node, "getCategory", lua_WorldNode_getCategory);
    setFunction(node, "setCategory", lua_WorldNode_setCategory);
    setFunction(node, "setName", lua_WorldNode_setName);
    setFunction(node, "getName", lua_WorldNode_getName);
    setFunction(node, "attachToWorld", lua_WorldNode_attachToWorld);
    setFunction(node, "detachFromWorld", lua_WorldNode_detachFromWorld);
    setFunction(node, "setVisible", lua_WorldNode_setVisible);
    setFunction(node, "isVisible", lua_WorldNode_isVisible);
    setFunction(node, "isSelfVisible", lua_WorldNode_isSelfVisible);
    setFunction(node, "setColor", lua_WorldNode_setColor);
    setFunction(node, "getColor", lua_WorldNode_getColor);
    setFunction(node, "getSelfColor", lua_WorldNode_getSelfColor);
    setFunction(node, "setAlpha", lua_WorldNode_setAlpha);
    setFunction(node, "getAlpha", lua_WorldNode_getAlpha);
    setFunction(node, "getSelfAlpha", lua_WorldNode_getSelfAlpha);
}

// Captures the address of g_world->root once, at registration. If no world exists yet, the upvalue
// is empty and upvalueRoot raises on every call to these closures.
void registerWorldNodeHierarchy(lua_State* state) {
    const LuaValue node = getOrCreateClass(state, "WorldNode");
    const LuaValue root = g_world != nullptr ? LuaValue::fromLightUserdata(&g_world->root) : LuaValue();
    node.setField("addHierarchyToRoot", LuaValue::fromClosure(state, lua_WorldNode_addHierarchyToRoot, root));
    node.setField("addHierarchyToNode", LuaValue::fromClosure(state, lua_WorldNode_addHierarchyToNode, root));
    node.setField("removeHierarchy", LuaValue::fromClosure(state, lua_WorldNode_removeHierarchy, root));
}

} // namespace dwen::lua

namespace {

using dwen::WorldNode;
using zund::Affine2x3;

// Checks the argument count, then requires argument 1 to be a world node, passed through
// requireObject.
WorldNode* selfNode(lua_State* state, int argumentCount) {
    dwen::lua::checkArgumentCount(state, argumentCount);
    return static_cast<WorldNode*>(dwen::lua::requireObject(state, dwen::lua::checkWorldNode(state, 1)));
}

// Requires the node at `index` without checking the argument count; callers rely on selfNode for
// that.
WorldNode* requiredNode(lua_State* state, int index) {
    return static_cast<WorldNode*>(dwen::lua::requireObject(state, dwen::lua::checkWorldNode(state, index)));
}

// Raises for a non-number and narrows the value to float.
float nodeNumber(lua_State* state, int index) { return static_cast<float>(luaL_checknumber(state, index)); }

// The result code goes through uint32 before being pushed, so scripts always see it as a
// non-negative Lua number.
int pushCode(lua_State* state, zund::Result result) {
    lua_pushnumber(state, static_cast<double>(static_cast<std::uint32_t>(result)));
    return 1;
}

// Pushes the values in list order and returns their count.
int pushNodeNumbers(lua_State* state, std::initializer_list<float> values) {
    for (const float value : values) {
        lua_pushnumber(state, static_cast<double>(value));
    }
    return static_cast<int>(values.size());
}

// Pushes m[0] to m[5] in storage order. As the transforms below use them, x' = m0*x + m1*y + m2
// and y' = m3*x + m4*y + m5.
int pushMatrix(lua_State* state, const Affine2x3& m) {
    return pushNodeNumbers(state, {m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5]});
}

int pushNode(lua_State* state, const WorldNode* node) { return dwen::lua::pushObject(state, node); }

// The six matrix entries come from arguments 2 to 7 in storage order. Each one raises if it is not
// a number.
Affine2x3 readMatrix(lua_State* state) {
    Affine2x3 matrix;
    for (int i = 0; i < 6; ++i) {
        matrix.m[i] = nodeNumber(state, 2 + i);
    }
    return matrix;
}

// The inverse of a matrix whose inverse exists with finite entries; false for a singular one.
bool invertChecked(const Affine2x3& matrix, Affine2x3* inverse) {
    // A determinant of zero or a non-finite determinant means there is no usable inverse; for
    // example, [2 0; 0 0] gives 0. A tiny nonzero determinant can still produce infinite entries,
    // which the loop rejects.
    const float det = matrix.m[0] * matrix.m[4] - matrix.m[1] * matrix.m[3];
    if (!std::isfinite(det) || det == 0.0f) {
        return false;
    }
    *inverse = zund::invertAffine(matrix);
    for (const float value : inverse->m) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

// The node's local matrix with its 2x2 part rebuilt from rotation and scale when that is pending.
const Affine2x3& currentLocalMatrix(WorldNode* node) {
    // Only the 2x2 part is rebuilt, so the translation in m[2] and m[5] is the same whether or not
    // the flag is set. The rebuilt matrix is written back to the node.
    if ((node->flags() & WorldNode::kLocalMatrixDirty) != 0) {
        Affine2x3 rebuilt = node->localMatrix();
        zund::makeRotationScale(&rebuilt, node->scaleX(), node->scaleY(), node->rotation());
        node->setLocalMatrix(rebuilt);
    }
    return node->localMatrix();
}

// Sets the local matrix so that the world matrix becomes `world`, the world matrix at once and the children
// out of date. Under a singular parent nothing changes; false then.
bool placeInWorld(WorldNode* node, const Affine2x3& world) {
    // The local matrix is inverse(parent world) times the target world. For example, a parent
    // translated by (10, 0) and a target translation of (15, 5) give a local translation of (5,
    // 5). A node without a parent uses the world matrix as is.
    WorldNode* parent = node->parent();
    Affine2x3 local = world;
    if (parent != nullptr) {
        Affine2x3 inverse;
        if (!invertChecked(parent->worldMatrix(), &inverse)) {
            return false;
        }
        local = zund::multiplyAffine(inverse, world);
    }
    // The local write leaves the node and its descendants out of date; the node's own world matrix is
    // then known.
    node->setLocalMatrix(local);
    // Decomposing keeps the stored rotation and scale consistent with the matrix just written.
    node->decomposeLocalMatrix();
    node->setWorldMatrix(world);
    return true;
}

// Adding `child` under `parent` would close a cycle: the parent is the child or one of its descendants.
bool wouldCycle(const WorldNode* parent, const WorldNode* child) {
    // Walks from the proposed parent up to the top of its chain. For example, with the chain A > B
    // > C, adding A under C visits C, B and then A, and reports a cycle. A null parent never
    // cycles.
    for (const WorldNode* walk = parent; walk != nullptr; walk = walk->parent()) {
        if (walk == child) {
            return true;
        }
    }
    return false;
}

// addChild with the cycle test first, so that a node's own subtree is named as such.
zund::Result addChecked(WorldNode* parent, WorldNode* child) {
    return wouldCycle(parent, child) ? dwen::kResultChildIsAncestor : parent->addChild(child);
}

// A node without a parent gets kResultChildHasNoParent. Otherwise its current parent removes it.
zund::Result detachFrom(WorldNode* root, WorldNode* node) {
    WorldNode* parent = node->parent();
    if (parent == nullptr) {
        return dwen::kResultChildHasNoParent;
    }
    return (parent != root ? parent : root)->removeChild(node);
}

// Reads the light-userdata root captured by registerWorldNodeHierarchy. luaL_error does not
// return, so callers only ever get a non-null root.
WorldNode* upvalueRoot(lua_State* state) {
    auto* root = static_cast<WorldNode*>(dwen::lua::getUpvalueUserdata(state));
    if (root == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    return root;
}

} // namespace

// --- creation, hierarchy, destruction -------------------------------------------------------------------

extern "C" int lua_WorldNode_create(lua_State* state) {
    // Argument 1 is an optional class. Anything other than nil or a table makes the function push
    // nil and create nothing.
    const dwen::LuaValue classValue = dwen::lua::optValue(state);
    if (!classValue.isNil() && classValue.type() != dwen::LuaValue::Table) {
        lua_pushnil(state);
        return 1;
    }
    WorldNode* node = WorldNode::createOrNull();
    // Pushes nil, rather than raising, when no node could be created.
    if (node == nullptr) {
        lua_pushnil(state);
        return 1;
    }
    // Without a class, the node is bound to the "WorldNode" class by name; with one, it is bound
    // to the table that was passed.
    if (classValue.isNil()) {
        node->bindScriptClass("WorldNode");
    } else {
        node->bindScriptTable(classValue);
    }
    return pushNode(state, node);
}

extern "C" int lua_WorldNode_getParentNode(lua_State* state) {
    // Hides the world root: a node placed directly under the root reports the same as one with no
    // parent at all.
    const WorldNode* parent = selfNode(state, 1)->parent();
    return pushNode(state, parent != nullptr && parent != (dwen::g_world != nullptr ? &dwen::g_world->root : nullptr)
                               ? parent
                               : nullptr);
}

// The child and sibling getters push whatever link the node holds, with no filtering of the root.
extern "C" int lua_WorldNode_getFirstChildNode(lua_State* state) { return pushNode(state, selfNode(state, 1)->firstChild()); }
extern "C" int lua_WorldNode_getLastChildNode(lua_State* state) { return pushNode(state, selfNode(state, 1)->lastChild()); }
extern "C" int lua_WorldNode_getSiblingNode(lua_State* state) { return pushNode(state, selfNode(state, 1)->nextSibling()); }
extern "C" int lua_WorldNode_getPreviousSiblingNode(lua_State* state) {
    return pushNode(state, selfNode(state, 1)->previousSibling());
}

extern "C" int lua_WorldNode_addChildNode(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    // Runs the cycle test before addChild, so adding a node under its own subtree yields
    // kResultChildIsAncestor.
    return pushCode(state, addChecked(node, requiredNode(state, 2)));
}

extern "C" int lua_WorldNode_removeChildNode(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    // No cycle test is needed here; removeChild's own result code is passed straight back.
    return pushCode(state, node->removeChild(requiredNode(state, 2)));
}

// Returns nothing, or the cycle code when the new parent is the node or one of its descendants (nothing
// changes then).
extern "C" int lua_WorldNode_setNewParent(lua_State* state) {
    // At least two arguments: the node, then the new parent. The new parent does not go through
    // requireObject, and a null one leaves the node detached.
    dwen::lua::checkArgumentCountAtLeast(state, 2);
    WorldNode* node = requiredNode(state, 1);
    auto* newParent = static_cast<WorldNode*>(dwen::lua::checkWorldNode(state, 2));
    // The optional third argument asks that the node keep its current world placement.
    const bool keep = dwen::lua::optBoolean(state, 3);
    if (wouldCycle(newParent, node)) {
        return pushCode(state, dwen::kResultChildIsAncestor);
    }
    // The world matrix is captured before the node is removed, because removing it changes what
    // its world matrix is derived from.
    Affine2x3 world = zund::kIdentityAffine;
    if (keep) {
        world = node->worldMatrix();
    }
    if (node->parent() != nullptr) {
        node->parent()->removeChild(node);
    }
    if (newParent != nullptr) {
        // The result of addChild is not checked at this point.
        newParent->addChild(node);
    }
    // placeInWorld recomputes the local matrix from the old world matrix. For example, an old
    // world translation of (20, 0) under a new parent at (5, 0) gives a local translation of (15,
    // 0).
    if (keep && !placeInWorld(node, world)) {
        // A singular new parent: the local values stay, the world matrix follows them.
        node->invalidateWorldTransform();
    }
    return 0;
}

extern "C" int lua_WorldNode_getChildByName(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    // Only direct children are searched, in sibling order, and the first name match wins. When
    // nothing matches, nil is pushed.
    const dwen::Identifier name = dwen::lua::toIdentifier(state, 2);
    for (WorldNode* child = node->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (child->name() == name) {
            return pushNode(state, child);
        }
    }
    lua_pushnil(state);
    return 1;
}

extern "C" int lua_WorldNode_attachToWorld(lua_State* state) {
    WorldNode* node = selfNode(state, 1);
    // g_world is read at call time here, unlike the hierarchy closures, which captured the root at
    // registration.
    if (dwen::g_world == nullptr) {
        return luaL_error(state, "Lua object pointer is NULL!");
    }
    // No cycle test is done; the node is added directly under the world root, and the root's
    // result code is returned.
    return pushCode(state, dwen::g_world->root.addChild(node));
}

extern "C" int lua_WorldNode_detachFromWorld(lua_State* state) {
    WorldNode* node = selfNode(state, 1);
    // A missing world passes a null root, but detachFrom still removes the node from its actual
    // parent.
    return pushCode(state, detachFrom(dwen::g_world != nullptr ? &dwen::g_world->root : nullptr, node));
}

extern "C" int lua_WorldNode_destroy(lua_State* state) {
    // Only marks the node for destruction; isDestroyed reports that mark.
    selfNode(state, 1)->markDestroyed();
    return 0;
}

extern "C" int lua_WorldNode_isDestroyed(lua_State* state) {
    lua_pushboolean(state, selfNode(state, 1)->isMarkedDestroyed());
    return 1;
}

extern "C" int lua_WorldNode_addHierarchyToRoot(lua_State* state) {
    // Adds the node under the root captured at registration, not under the current g_world.
    WorldNode* node = selfNode(state, 1);
    return pushCode(state, upvalueRoot(state)->addChild(node));
}

extern "C" int lua_WorldNode_addHierarchyToNode(lua_State* state) {
    // Argument 1 is the parent and argument 2 the child. It uses the same cycle-checked add as
    // addChildNode.
    WorldNode* parent = selfNode(state, 2);
    return pushCode(state, addChecked(parent, requiredNode(state, 2)));
}

extern "C" int lua_WorldNode_removeHierarchy(lua_State* state) {
    WorldNode* node = selfNode(state, 1);
    // Detaches the node from whichever parent it has. A node with no parent yields
    // kResultChildHasNoParent.
    return pushCode(state, detachFrom(upvalueRoot(state), node));
}

// --- components -----------------------------------------------------------------------------------------

extern "C" int lua_WorldNode_attachComponent(lua_State* state) {
    // The component must be an existing object, because it goes through requireObject before the
    // destruction check.
    WorldNode* node = selfNode(state, 2);
    auto* component =
        static_cast<dwen::Component*>(dwen::lua::requireObject(state, dwen::lua::checkComponent(state, 2)));
    // Destruction is final: a component whose removal to be destroyed is under way (its stop runs) stays
    // detached.
    if (component->isBeingDestroyed()) {
        return luaL_error(state, "attachComponent: the component is being destroyed");
    }
    return pushCode(state, node->addComponent(component));
}

extern "C" int lua_WorldNode_detachComponent(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    // No requireObject here: a component that resolves to null is reported as not attached instead
    // of raising.
    auto* component = static_cast<dwen::Component*>(dwen::lua::checkComponent(state, 2));
    if (component == nullptr) {
        return pushCode(state, dwen::kResultComponentNotAttached);
    }
    return pushCode(state, node->removeComponent(component));
}

extern "C" int lua_WorldNode_getAllComponents(lua_State* state) {
    // Pushes every component attached to the node as one array value.
    const auto& components = selfNode(state, 1)->components();
    return dwen::lua::pushObjectArray(state, reinterpret_cast<const dwen::BaseScriptObject* const*>(components.data()),
                                      components.size());
}

extern "C" int lua_WorldNode_getComponent(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    // The class argument is taken as is, with no type check, and the component lookup receives it
    // unchanged.
    const dwen::LuaValue classValue = dwen::LuaValue::fromStack(state, 2);
    return dwen::lua::pushObject(state, node->getComponentOfClass(classValue));
}

extern "C" int lua_WorldNode_getComponents(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    const dwen::LuaValue classValue = dwen::LuaValue::fromStack(state, 2);
    // Every component matching the class is collected and then pushed as one array.
    const dwen::Vector<dwen::Component*> found = node->getComponentsOfClass(classValue);
    return dwen::lua::pushObjectArray(state, reinterpret_cast<const dwen::BaseScriptObject* const*>(found.data()),
                                      found.size());
}

// --- enabled and visible --------------------------------------------------------------------------------

extern "C" int lua_WorldNode_setEnabled(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    // Sets the node's own enabled flag from a required boolean; enable and disable below pass a
    // fixed value.
    node->setEnabled(dwen::lua::checkBoolean(state, 2));
    return 0;
}

extern "C" int lua_WorldNode_enable(lua_State* state) {
    selfNode(state, 1)->setEnabled(true);
    return 0;
}

extern "C" int lua_WorldNode_disable(lua_State* state) {
    selfNode(state, 1)->setEnabled(false);
    return 0;
}

extern "C" int lua_WorldNode_isEnabled(lua_State* state) {
    // isEnabled reports isActive(), whereas isSelfEnabled reads only the node's own kEnabled flag.
    lua_pushboolean(state, selfNode(state, 1)->isActive());
    return 1;
}

extern "C" int lua_WorldNode_isSelfEnabled(lua_State* state) {
    lua_pushboolean(state, (selfNode(state, 1)->flags() & WorldNode::kEnabled) != 0);
    return 1;
}

extern "C" int lua_WorldNode_setVisible(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    node->setVisible(dwen::lua::checkBoolean(state, 2));
    return 0;
}

extern "C" int lua_WorldNode_isVisible(lua_State* state) {
    // isVisible reports isShown(), whereas isSelfVisible reads only the node's own kVisible flag.
    lua_pushboolean(state, selfNode(state, 1)->isShown());
    return 1;
}

extern "C" int lua_WorldNode_isSelfVisible(lua_State* state) {
    lua_pushboolean(state, (selfNode(state, 1)->flags() & WorldNode::kVisible) != 0);
    return 1;
}

// --- transform ------------------------------------------------------------------------------------------

extern "C" int lua_WorldNode_getLocalTransform(lua_State* state) {
    // Goes through currentLocalMatrix, so a pending rotation or scale change is applied before the
    // six numbers are pushed.
    return pushMatrix(state, currentLocalMatrix(selfNode(state, 1)));
}

extern "C" int lua_WorldNode_getWorldTransform(lua_State* state) {
    return pushMatrix(state, selfNode(state, 1)->worldMatrix());
}

// Seven arguments: the node plus six entries. After the matrix is written, rotation and scale are
// recovered from it, and the world transform is marked out of date.
extern "C" int lua_WorldNode_setLocalTransform(lua_State* state) {
    WorldNode* node = selfNode(state, 7);
    node->setLocalMatrix(readMatrix(state));
    node->decomposeLocalMatrix();
    node->invalidateWorldTransform();
    return 0;
}

extern "C" int lua_WorldNode_setWorldTransform(lua_State* state) {
    WorldNode* node = selfNode(state, 7);
    // The result of placeInWorld is ignored, so under a singular parent the call silently changes
    // nothing.
    placeInWorld(node, readMatrix(state));
    return 0;
}

extern "C" int lua_WorldNode_setLocalPosition(lua_State* state) {
    WorldNode* node = selfNode(state, 3);
    node->setLocalPosition(nodeNumber(state, 2), nodeNumber(state, 3));
    return 0;
}

extern "C" int lua_WorldNode_setLocalPositionX(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    node->setLocalPositionX(nodeNumber(state, 2));
    return 0;
}

extern "C" int lua_WorldNode_setLocalPositionY(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    node->setLocalPositionY(nodeNumber(state, 2));
    return 0;
}

// The world point is mapped through the inverse of the parent's world matrix. For example, a
// parent with scale 2 and translation (10, 0) has an inverse with m0 = 0.5 and m2 = -5, so the
// world point (20, 4) becomes the local point (5, 2).
extern "C" int lua_WorldNode_setWorldPosition(lua_State* state) {
    WorldNode* node = selfNode(state, 3);
    float x = nodeNumber(state, 2);
    float y = nodeNumber(state, 3);
    if (WorldNode* parent = node->parent()) {
        Affine2x3 inverse;
        if (!invertChecked(parent->worldMatrix(), &inverse)) {
            // A singular parent leaves the position untouched.
            return 0;
        }
        // The new x goes into a temporary, because the y formula still needs the original x.
        const float localX = inverse.m[0] * x + inverse.m[1] * y + inverse.m[2];
        y = inverse.m[3] * x + inverse.m[4] * y + inverse.m[5];
        x = localX;
    }
    node->setLocalPosition(x, y);
    return 0;
}

extern "C" int lua_WorldNode_getLocalPosition(lua_State* state) {
    // Reads the translation column directly. It needs no rebuild, because a pending rotation or
    // scale change touches only the 2x2 part.
    const Affine2x3& m = selfNode(state, 1)->localMatrix();
    return pushNodeNumbers(state, {m.m[2], m.m[5]});
}

extern "C" int lua_WorldNode_getLocalPositionX(lua_State* state) {
    return pushNodeNumbers(state, {selfNode(state, 1)->localMatrix().m[2]});
}

extern "C" int lua_WorldNode_getLocalPositionY(lua_State* state) {
    return pushNodeNumbers(state, {selfNode(state, 1)->localMatrix().m[5]});
}

extern "C" int lua_WorldNode_getWorldPosition(lua_State* state) {
    float x = 0.0f;
    float y = 0.0f;
    // getWorldPosition fills the locals, which start at zero, and both values are pushed as a
    // pair.
    selfNode(state, 1)->getWorldPosition(&x, &y);
    return pushNodeNumbers(state, {x, y});
}

extern "C" int lua_WorldNode_translate(lua_State* state) {
    WorldNode* node = selfNode(state, 3);
    const Affine2x3& m = node->localMatrix();
    // The offset is added to the local translation, so it moves the node in its parent's space
    // rather than in world space.
    node->setLocalPosition(m.m[2] + nodeNumber(state, 2), m.m[5] + nodeNumber(state, 3));
    return 0;
}

extern "C" int lua_WorldNode_getLocalRotation(lua_State* state) {
    // Returns the stored local rotation, not one read back from the matrix.
    return pushNodeNumbers(state, {selfNode(state, 1)->rotation()});
}

extern "C" int lua_WorldNode_getWorldRotation(lua_State* state) {
    return pushNodeNumbers(state, {selfNode(state, 1)->getWorldRotation()});
}

extern "C" int lua_WorldNode_setLocalRotation(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    node->setLocalRotation(nodeNumber(state, 2));
    return 0;
}

extern "C" int lua_WorldNode_setWorldRotation(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    const float angle = nodeNumber(state, 2);
    // Subtracts the parent's world rotation. For example, a parent at 0.5 and a target of 1.5 give
    // a local rotation of 1.0.
    node->setLocalRotation(node->parent() != nullptr ? angle - node->parent()->getWorldRotation() : angle);
    return 0;
}

extern "C" int lua_WorldNode_rotate(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    // Adds the angle to the current local rotation.
    node->setLocalRotation(node->rotation() + nodeNumber(state, 2));
    return 0;
}

extern "C" int lua_WorldNode_getLocalScale(lua_State* state) {
    const WorldNode* node = selfNode(state, 1);
    return pushNodeNumbers(state, {node->scaleX(), node->scaleY()});
}

extern "C" int lua_WorldNode_getLocalScaleX(lua_State* state) { return pushNodeNumbers(state, {selfNode(state, 1)->scaleX()}); }
extern "C" int lua_WorldNode_getLocalScaleY(lua_State* state) { return pushNodeNumbers(state, {selfNode(state, 1)->scaleY()}); }

extern "C" int lua_WorldNode_getWorldScale(lua_State* state) {
    float x = 0.0f;
    float y = 0.0f;
    // The world scale is extracted from the world matrix by affineScale, so a parent's scale is
    // included.
    zund::affineScale(selfNode(state, 1)->worldMatrix(), &x, &y);
    return pushNodeNumbers(state, {x, y});
}

extern "C" int lua_WorldNode_setLocalScale(lua_State* state) {
    WorldNode* node = selfNode(state, 3);
    node->setLocalScale(nodeNumber(state, 2), nodeNumber(state, 3));
    return 0;
}

extern "C" int lua_WorldNode_setLocalScaleX(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    node->setLocalScaleX(nodeNumber(state, 2));
    return 0;
}

extern "C" int lua_WorldNode_setLocalScaleY(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    node->setLocalScaleY(nodeNumber(state, 2));
    return 0;
}

extern "C" int lua_WorldNode_scale(lua_State* state) {
    WorldNode* node = selfNode(state, 3);
    // Multiplies the current local scale by the factors. For example, a scale of (2, 3) scaled by
    // 0.5 and 0.5 becomes (1, 1.5).
    node->setLocalScale(node->scaleX() * nodeNumber(state, 2), node->scaleY() * nodeNumber(state, 3));
    return 0;
}

extern "C" int lua_WorldNode_getXAxis(lua_State* state) {
    // The world rotation is passed to std::cos and std::sin, so it is in radians. The axis ignores
    // scale: an angle of 0 gives (1, 0).
    const float angle = selfNode(state, 1)->getWorldRotation();
    return pushNodeNumbers(state, {std::cos(angle), std::sin(angle)});
}

extern "C" int lua_WorldNode_getYAxis(lua_State* state) {
    const float angle = selfNode(state, 1)->getWorldRotation();
    // The x axis turned a quarter turn counter-clockwise: an angle of 0 gives (0, 1).
    return pushNodeNumbers(state, {-std::sin(angle), std::cos(angle)});
}

extern "C" int lua_WorldNode_localToWorldPosition(lua_State* state) {
    WorldNode* node = selfNode(state, 3);
    float x = nodeNumber(state, 2);
    float y = nodeNumber(state, 3);
    // localToWorld transforms the point in place, and the transformed point is pushed.
    node->localToWorld(&x, &y);
    return pushNodeNumbers(state, {x, y});
}

extern "C" int lua_WorldNode_localToWorldDirection(lua_State* state) {
    WorldNode* node = selfNode(state, 3);
    const float x = nodeNumber(state, 2);
    const float y = nodeNumber(state, 3);
    // Only the 2x2 part is applied, with no translation, so scale and rotation affect the
    // direction but position does not.
    const Affine2x3& m = node->worldMatrix();
    return pushNodeNumbers(state, {m.m[0] * x + m.m[1] * y, m.m[3] * x + m.m[4] * y});
}

// Without an inverse (a singular world matrix) the point comes back unchanged.
extern "C" int lua_WorldNode_worldToLocalPosition(lua_State* state) {
    WorldNode* node = selfNode(state, 3);
    const float x = nodeNumber(state, 2);
    const float y = nodeNumber(state, 3);
    Affine2x3 inverse;
    // A singular world matrix returns the point unchanged instead of raising.
    if (!invertChecked(node->worldMatrix(), &inverse)) {
        return pushNodeNumbers(state, {x, y});
    }
    return pushNodeNumbers(state, {inverse.m[0] * x + inverse.m[1] * y + inverse.m[2],
                               inverse.m[3] * x + inverse.m[4] * y + inverse.m[5]});
}

extern "C" int lua_WorldNode_worldToLocalDirection(lua_State* state) {
    WorldNode* node = selfNode(state, 3);
    const float x = nodeNumber(state, 2);
    const float y = nodeNumber(state, 3);
    Affine2x3 inverse;
    // Uses only the inverse's 2x2 part. With no inverse, the direction comes back unchanged.
    if (!invertChecked(node->worldMatrix(), &inverse)) {
        return pushNodeNumbers(state, {x, y});
    }
    return pushNodeNumbers(state, {inverse.m[0] * x + inverse.m[1] * y, inverse.m[3] * x + inverse.m[4] * y});
}

// --- layering, colour, name, category -------------------------------------------------------------------

extern "C" int lua_WorldNode_getZIndex(lua_State* state) {
    lua_pushinteger(state, selfNode(state, 1)->zIndex());
    return 1;
}

extern "C" int lua_WorldNode_setZIndex(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    // The world z-index is refreshed right after the write, so getWorldZIndex reflects the change
    // at once.
    node->setZIndex(static_cast<std::int32_t>(luaL_checkinteger(state, 2)));
    node->updateWorldZIndex();
    return 0;
}

extern "C" int lua_WorldNode_getWorldZIndex(lua_State* state) {
    lua_pushinteger(state, selfNode(state, 1)->worldZIndex());
    return 1;
}

extern "C" int lua_WorldNode_setWorldZIndex(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    // The new local z-index is local plus target minus world. For example, local 2 with world 7
    // and a target of 10 gives local 5, and the world z-index becomes 10.
    const auto z = static_cast<std::uint32_t>(luaL_checkinteger(state, 2));
    // The world z-index as the parent's now is (a node added under a parent keeps its old one).
    node->updateWorldZIndex();
    // Wrapping 32-bit arithmetic, like the world z-index sum.
    node->setZIndex(static_cast<std::int32_t>(static_cast<std::uint32_t>(node->zIndex()) + z -
                                              static_cast<std::uint32_t>(node->worldZIndex())));
    node->updateWorldZIndex();
    return 0;
}

extern "C" int lua_WorldNode_getCategory(lua_State* state) {
    // The category is pushed as a Lua integer.
    lua_pushinteger(state, selfNode(state, 1)->category());
    return 1;
}

extern "C" int lua_WorldNode_setCategory(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    node->setCategory(static_cast<std::int32_t>(luaL_checkinteger(state, 2)));
    return 0;
}

extern "C" int lua_WorldNode_setName(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    // The name goes through toIdentifier; getChildByName compares names in the same form.
    node->setName(dwen::lua::toIdentifier(state, 2));
    return 0;
}

extern "C" int lua_WorldNode_getName(lua_State* state) {
    // A name without a string comes back as the empty string instead of nil.
    const char* name = selfNode(state, 1)->name().getString();
    lua_pushstring(state, name != nullptr ? name : "");
    return 1;
}

extern "C" int lua_WorldNode_setColor(lua_State* state) {
    WorldNode* node = selfNode(state, 5);
    // Sets the node's own colour, then refreshes the world colour so getColor reflects the change
    // at once.
    node->setColor(dwen::Color{nodeNumber(state, 2), nodeNumber(state, 3), nodeNumber(state, 4), nodeNumber(state, 5)});
    node->updateWorldColor();
    return 0;
}

extern "C" int lua_WorldNode_getColor(lua_State* state) {
    const dwen::Color& c = selfNode(state, 1)->worldColor();
    return pushNodeNumbers(state, {c.r, c.g, c.b, c.a});
}

extern "C" int lua_WorldNode_getSelfColor(lua_State* state) {
    const dwen::Color& c = selfNode(state, 1)->color();
    return pushNodeNumbers(state, {c.r, c.g, c.b, c.a});
}

extern "C" int lua_WorldNode_setAlpha(lua_State* state) {
    WorldNode* node = selfNode(state, 2);
    // Starts from the node's own colour, so red, green and blue are kept and only alpha is
    // replaced before the world colour is refreshed.
    dwen::Color color = node->color();
    color.a = nodeNumber(state, 2);
    node->setColor(color);
    node->updateWorldColor();
    return 0;
}

extern "C" int lua_WorldNode_getAlpha(lua_State* state) { return pushNodeNumbers(state, {selfNode(state, 1)->worldColor().a}); }
extern "C" int lua_WorldNode_getSelfAlpha(lua_State* state) { return pushNodeNumbers(state, {selfNode(state, 1)->color().a}); }
