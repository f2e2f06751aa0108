#pragma once

#include "base/AffineMatrix.h"
#include "base/Result.h"
#include "engine/scene/BaseScriptObject.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"

#include <cstdint>

namespace dwen {

class Component;
template <class Object> class HookGuard;

inline constexpr zund::Result kResultChildHasParent = 0x80650019;
inline constexpr zund::Result kResultChildHasNoParent = 0x8065001a;
inline constexpr zund::Result kResultNotAChild = 0x8065001b;
// Adding a node under itself or one of its descendants would make the hierarchy a cycle.
inline constexpr zund::Result kResultChildIsAncestor = 0x8065001E;

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// One node of the scene graph: a name, a parent and ordered children (intrusive links), the attached
// components it owns, a 2D transform, a colour, a z-index and a category. World transforms are derived
// lazily through a dirty flag; world colours and z-indices eagerly when asked.
class WorldNode : public BaseScriptObject {
    DWEN_CLASS_ALLOCATOR(WorldNode)

public:
    static constexpr std::uint32_t kWorldMatrixDirty = 0x01;
    static constexpr std::uint32_t kLocalMatrixDirty = 0x02;
    static constexpr std::uint32_t kInWorld = 0x04;
    static constexpr std::uint32_t kEnabled = 0x08;
    static constexpr std::uint32_t kAncestorsEnabled = 0x10;
    static constexpr std::uint32_t kDestroyed = 0x20;
    static constexpr std::uint32_t kVisible = 0x40;
    static constexpr std::uint32_t kAncestorsVisible = 0x80;
    static constexpr std::uint32_t kInitialFlags = 0xd8;
    // While leaveWorld runs: still in the world for its hooks, but a component attached meanwhile is not
    // started.
    static constexpr std::uint32_t kLeavingWorld = 0x100;
    // While its start or stop runs (HookGuard): neither is entered again for it.
    static constexpr std::uint32_t kInHook = 0x200;
    // While removeChild takes it out: unlinked, its parent kept for its stops, not removable again.
    static constexpr std::uint32_t kDetaching = 0x400;
    // Its start has run and its stop has not run since: a stop runs only after a start, and once.
    static constexpr std::uint32_t kStarted = 0x800;

    WorldNode() = default;
    // Gives the component array back and releases the Lua value; links and components are not touched.
    ~WorldNode() override = default;

    // A node from the node pool with its Lua table; 0x80000007 when the pool has no memory. A failing
    // script step is returned with the node created.
    static zund::Result create(WorldNode** out);
    // The same, null on any failure (a node whose script step failed is destroyed again).
    static WorldNode* createOrNull();
    // A node named `name` (null as the empty name), bound to the class "WorldNode"; null on any failure.
    static WorldNode* createNamed(const char* name);

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::WORLD_NODE; }
    bool isInWorld() const override { return (flags_ & kInWorld) != 0; }
    bool isActive() const override { return (flags_ & (kEnabled | kAncestorsEnabled)) == (kEnabled | kAncestorsEnabled); }
    bool isShown() const { return (flags_ & (kVisible | kAncestorsVisible)) == (kVisible | kAncestorsVisible); }

    // Hierarchy.
    zund::Result addChild(WorldNode* child);
    zund::Result removeChild(WorldNode* child);
    // Detaches and destroys every child subtree; the first failure ends the loop. A stop may link nodes
    // here or under a child meanwhile: none of them enters the world, and each is destroyed in its turn.
    zund::Result destroyChildren();

    // Both walks run hooks that may move this node or anything below it: each step looks at where things
    // are then, and a walk ends once a nested walk of this node (a hook moved it) took over.
    zund::Result enterWorld();
    zund::Result leaveWorld();
    // In the world and not leaving it: what joins the node now (a child, a component) enters the world.
    bool admitsToWorld() const { return (flags_ & (kInWorld | kLeavingWorld)) == kInWorld; }
    bool isInHook() const { return (flags_ & kInHook) != 0; }
    bool isStarted() const { return (flags_ & kStarted) != 0; }

    // Components.
    zund::Result addComponent(Component* component);
    zund::Result removeComponent(Component* component);
    // The attached components whose Lua object is an instance of the class table, in attachment order.
    Vector<Component*> getComponentsOfClass(const LuaValue& classTable) const;
    Component* getComponentOfClass(const LuaValue& classTable) const;

    // Enabled and visible propagation.
    void setEnabled(bool enabled);
    void activateInHierarchy();
    void deactivateInHierarchy();
    void setVisible(bool visible);
    void showInHierarchy();
    void hideInHierarchy();

    // Marks the node and its descendants for destruction at the next frame's update (stops at marked
    // nodes).
    void markDestroyed();
    bool isMarkedDestroyed() const { return (flags_ & kDestroyed) != 0; }

    // Transform setters: store and invalidate the world transform.
    void setLocalPosition(float x, float y);
    void setLocalPositionX(float x);
    void setLocalPositionY(float y);
    void setLocalRotation(float radians);
    void setLocalScale(float x, float y);
    void setLocalScaleX(float x);
    void setLocalScaleY(float y);
    // Writes the local matrix as a whole (scene descriptions); call decomposeLocalMatrix after it.
    void setLocalMatrix(const zund::Affine2x3& matrix);
    void invalidateWorldTransform();
    void updateWorldTransform();
    // A world matrix known by the caller (it matches the local one): stored, the node up to date.
    void setWorldMatrix(const zund::Affine2x3& matrix) {
        worldMatrix_ = matrix;
        flags_ &= ~(kWorldMatrixDirty | kLocalMatrixDirty);
    }
    void decomposeLocalMatrix();

    // Queries that bring the world matrix up to date first.
    void getWorldPosition(float* x, float* y);
    float getWorldRotation();
    void localToWorld(float* x, float* y);
    void worldToLocal(float* x, float* y);
    const zund::Affine2x3& worldMatrix();

    // World z-index and colour of the subtree; callers set the node's own value first.
    void updateWorldZIndex();
    void updateWorldColor();
    void setZIndex(std::int32_t zIndex) { zIndex_ = zIndex; }
    void setColor(const Color& color) { color_ = color; }

    std::uint32_t flags() const { return flags_; }
    const Vector<Component*>& components() const { return components_; }
    WorldNode* parent() const { return parent_; }
    WorldNode* firstChild() const { return firstChild_; }
    WorldNode* lastChild() const { return lastChild_; }
    WorldNode* nextSibling() const { return nextSibling_; }
    WorldNode* previousSibling() const { return previousSibling_; }
    float rotation() const { return rotation_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    const zund::Affine2x3& localMatrix() const { return localMatrix_; }
    std::int32_t zIndex() const { return zIndex_; }
    std::int32_t worldZIndex() const { return worldZIndex_; }
    std::int32_t category() const { return category_; }
    void setCategory(std::int32_t category) { category_ = category; }
    Identifier name() const { return name_; }
    void setName(Identifier name) { name_ = name; }
    const Color& color() const { return color_; }
    const Color& worldColor() const { return worldColor_; }

private:
    bool isSelfOrAncestor(const WorldNode* node) const;
    bool holds(const Component* component) const;
    friend class HookGuard<WorldNode>;

    // Runs the node's own start or stop, each under its guard, while where the node is asks for one: a
    // start that took the node out of the world owes its stop, a stop that put it back owes its start.
    // Nothing while one of its hooks runs: that hook's return settles it. The last start's result.
    zund::Result settleOwnHooks();
    // leaveWorld's steps after the node's stop: its started components' stops, then the children.
    zund::Result stopInWorld(std::uint32_t walk);
    // The children as they are now, for walks that run scripts.
    Vector<WorldNode*> children() const;
    // A child still linked here (not taken out by removeChild meanwhile).
    bool isLinkedChild(const WorldNode* child) const {
        return child->parent_ == this && (child->flags_ & kDetaching) == 0;
    }

    std::uint32_t flags_ = kInitialFlags;
    // Counts enterWorld and leaveWorld calls: a walk whose number is no longer the last has been overtaken.
    std::uint32_t walks_ = 0;
    Vector<Component*> components_;
    WorldNode* parent_ = nullptr;
    WorldNode* firstChild_ = nullptr;
    WorldNode* lastChild_ = nullptr;
    WorldNode* nextSibling_ = nullptr;
    WorldNode* previousSibling_ = nullptr;
    float rotation_ = 0.0f;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    zund::Affine2x3 localMatrix_ = zund::kIdentityAffine;
    zund::Affine2x3 worldMatrix_ = zund::kIdentityAffine;
    std::int32_t zIndex_ = 0;
    std::int32_t worldZIndex_ = 0;
    std::int32_t category_ = 0;
    Identifier name_;
    Color color_;
    Color worldColor_;
};

// Destroys a detached subtree: each component's and node's script object, then the objects themselves,
// children before their parent.
zund::Result destroyWorldNodeTree(WorldNode* node);

} // namespace dwen
