/*
 * Declares the Lua bindings for world nodes and visual components: three registration functions in
 * dwen::lua, and the C-linkage functions those registrations expose to scripts. Each binding has
 * the lua_CFunction shape. It reads its arguments from the state's stack and returns how many
 * results it left there. According to the comments on the registration functions, hierarchy
 * registration depends on the world root, so registerWorldNodeHierarchy belongs after world
 * creation. The two method registrations carry no such ordering note.
 */
#pragma once

#include <lua.hpp>

namespace dwen::lua {

// Step 6: the 73 WorldNode methods, then the three hierarchy closures over the world root (registered
// once the world exists: a state made before it gets closures that raise for a missing root).
void registerWorldNodeMethods(lua_State* state);
// The root is captured when the closures are built, so a state registered too early keeps the
// raising closures. Later creation of the world does not repair them by itself.
void registerWorldNodeHierarchy(lua_State* state);
// Step 6: the 31 VisualComponent methods.
void registerVisualComponentMethods(lua_State* state);

} // namespace dwen::lua

extern "C" {
// The extern "C" block gives these functions C linkage, so their symbols are unmangled and each
// fits lua_CFunction. Every one takes only the lua_State. Callers pass values such as the target
// node or component on the Lua stack rather than as C++ parameters.
int lua_WorldNode_create(lua_State* state);
int lua_WorldNode_getParentNode(lua_State* state);
int lua_WorldNode_getFirstChildNode(lua_State* state);
int lua_WorldNode_getLastChildNode(lua_State* state);
int lua_WorldNode_getSiblingNode(lua_State* state);
int lua_WorldNode_getPreviousSiblingNode(lua_State* state);
int lua_WorldNode_addChildNode(lua_State* state);
int lua_WorldNode_removeChildNode(lua_State* state);
int lua_WorldNode_setNewParent(lua_State* state);
int lua_WorldNode_getChildByName(lua_State* state);
int lua_WorldNode_attachComponent(lua_State* state);
int lua_WorldNode_detachComponent(lua_State* state);
int lua_WorldNode_getAllComponents(lua_State* state);
int lua_WorldNode_getComponent(lua_State* state);
int lua_WorldNode_getComponents(lua_State* state);
int lua_WorldNode_setEnabled(lua_State* state);
int lua_WorldNode_enable(lua_State* state);
int lua_WorldNode_disable(lua_State* state);
int lua_WorldNode_isEnabled(lua_State* state);
int lua_WorldNode_isSelfEnabled(lua_State* state);
// The transform accessors come in local and world forms. Position and scale also have single-axis
// X and Y variants, so each component can be read or written without building a whole vector or
// transform.
int lua_WorldNode_getLocalTransform(lua_State* state);
int lua_WorldNode_getWorldTransform(lua_State* state);
int lua_WorldNode_setLocalTransform(lua_State* state);
int lua_WorldNode_setWorldTransform(lua_State* state);
int lua_WorldNode_setLocalPosition(lua_State* state);
int lua_WorldNode_setLocalPositionX(lua_State* state);
int lua_WorldNode_setLocalPositionY(lua_State* state);
int lua_WorldNode_setWorldPosition(lua_State* state);
int lua_WorldNode_getLocalPosition(lua_State* state);
int lua_WorldNode_getLocalPositionX(lua_State* state);
int lua_WorldNode_getLocalPositionY(lua_State* state);
int lua_WorldNode_getWorldPosition(lua_State* state);
int lua_WorldNode_translate(lua_State* state);
int lua_WorldNode_getLocalRotation(lua_State* state);
int lua_WorldNode_getWorldRotation(lua_State* state);
int lua_WorldNode_setLocalRotation(lua_State* state);
int lua_WorldNode_setWorldRotation(lua_State* state);
int lua_WorldNode_rotate(lua_State* state);
int lua_WorldNode_getLocalScale(lua_State* state);
int lua_WorldNode_getLocalScaleX(lua_State* state);
int lua_WorldNode_getLocalScaleY(lua_State* state);
int lua_WorldNode_getWorldScale(lua_State* state);
int lua_WorldNode_setLocalScale(lua_State* state);
int lua_WorldNode_setLocalScaleX(lua_State* state);
int lua_WorldNode_setLocalScaleY(lua_State* state);
int lua_WorldNode_scale(lua_State* state);
int lua_WorldNode_getXAxis(lua_State* state);
int lua_WorldNode_getYAxis(lua_State* state);
int lua_WorldNode_getZIndex(lua_State* state);
int lua_WorldNode_setZIndex(lua_State* state);
int lua_WorldNode_getWorldZIndex(lua_State* state);
int lua_WorldNode_setWorldZIndex(lua_State* state);
int lua_WorldNode_localToWorldPosition(lua_State* state);
int lua_WorldNode_localToWorldDirection(lua_State* state);
int lua_WorldNode_worldToLocalPosition(lua_State* state);
int lua_WorldNode_worldToLocalDirection(lua_State* state);
int lua_WorldNode_destroy(lua_State* state);
int lua_WorldNode_isDestroyed(lua_State* state);
int lua_WorldNode_getCategory(lua_State* state);
int lua_WorldNode_setCategory(lua_State* state);
int lua_WorldNode_setName(lua_State* state);
int lua_WorldNode_getName(lua_State* state);
int lua_WorldNode_attachToWorld(lua_State* state);
int lua_WorldNode_detachFromWorld(lua_State* state);
int lua_WorldNode_setVisible(lua_State* state);
int lua_WorldNode_isVisible(lua_State* state);
int lua_WorldNode_isSelfVisible(lua_State* state);
// The color and alpha getters are paired with "Self" forms. The plain and Self variants are
// separate entry points, so a script chooses which value it wants by name rather than by an
// argument.
int lua_WorldNode_setColor(lua_State* state);
int lua_WorldNode_getColor(lua_State* state);
int lua_WorldNode_getSelfColor(lua_State* state);
int lua_WorldNode_setAlpha(lua_State* state);
int lua_WorldNode_getAlpha(lua_State* state);
int lua_WorldNode_getSelfAlpha(lua_State* state);
// These three are the hierarchy bindings that registerWorldNodeHierarchy installs as closures over
// the world root. They are plain lua_CFunction declarations, so the root must reach them through
// the closure, not through a parameter.
int lua_WorldNode_addHierarchyToRoot(lua_State* state);
int lua_WorldNode_addHierarchyToNode(lua_State* state);
int lua_WorldNode_removeHierarchy(lua_State* state);
// The 31 VisualComponent bindings follow. Color here has whole-value accessors and separate
// per-channel R, G and B setters and getters, plus Self variants of the channel getters.
int lua_VisualComponent_setVisible(lua_State* state);
int lua_VisualComponent_isVisible(lua_State* state);
int lua_VisualComponent_isSelfVisible(lua_State* state);
int lua_VisualComponent_getLayer(lua_State* state);
int lua_VisualComponent_setLayer(lua_State* state);
int lua_VisualComponent_getZIndex(lua_State* state);
int lua_VisualComponent_setZIndex(lua_State* state);
int lua_VisualComponent_getWorldZIndex(lua_State* state);
int lua_VisualComponent_setWorldZIndex(lua_State* state);
int lua_VisualComponent_getColor(lua_State* state);
int lua_VisualComponent_getSelfColor(lua_State* state);
int lua_VisualComponent_setColor(lua_State* state);
int lua_VisualComponent_setColorR(lua_State* state);
int lua_VisualComponent_setColorG(lua_State* state);
int lua_VisualComponent_setColorB(lua_State* state);
int lua_VisualComponent_getColorR(lua_State* state);
int lua_VisualComponent_getColorG(lua_State* state);
int lua_VisualComponent_getColorB(lua_State* state);
int lua_VisualComponent_getSelfColorR(lua_State* state);
int lua_VisualComponent_getSelfColorG(lua_State* state);
int lua_VisualComponent_getSelfColorB(lua_State* state);
int lua_VisualComponent_setAlpha(lua_State* state);
int lua_VisualComponent_getAlpha(lua_State* state);
int lua_VisualComponent_getSelfAlpha(lua_State* state);
int lua_VisualComponent_getSize(lua_State* state);
// Sampler settings, filters and wrap modes each have their own setter.
int lua_VisualComponent_setSamplerSettings(lua_State* state);
int lua_VisualComponent_setFilters(lua_State* state);
int lua_VisualComponent_setWrapModes(lua_State* state);
int lua_VisualComponent_getBlendPreset(lua_State* state);
int lua_VisualComponent_setBlendPreset(lua_State* state);
// This is the last VisualComponent binding. Adding or removing a declaration in either group
// leaves the counts stated in the registration comments stale, so those counts must be updated
// together with the matching register function.
int lua_VisualComponent_isCulled(lua_State* state);
}
