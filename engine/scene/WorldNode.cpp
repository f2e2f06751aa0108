// World nodes: creation, hierarchy, world entry and exit, components, enabled and visible propagation,
// deferred and subtree destruction. Transforms, colours and z-indices are in WorldNodeTransform.cpp.
#include "engine/scene/WorldNode.h"

#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/scene/Component.h"
#include "engine/scene/ScriptScope.h"

#include <algorithm>

namespace dwen {

zund::Result WorldNode::create(WorldNode** out) {
    WorldNode* node = new WorldNode();
    *out = node;
    if (node == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return node->createScriptObject();
}

WorldNode* WorldNode::createOrNull() {
    WorldNode* node = nullptr;
    const zund::Result result = create(&node);
    if (zund::IsFailure(result) && node != nullptr) {
        node->destroyScriptObject();
        delete node;
        return nullptr;
    }
    return node;
}

WorldNode* WorldNode::createNamed(const char* name) {
    WorldNode* node = createOrNull();
    if (node == nullptr) {
        return nullptr;
    }
    if (zund::IsFailure(node->bindScriptClass("WorldNode"))) {
        node->destroyScriptObject();
        delete node;
        return nullptr;
    }
    node->setName(g_identifierTable->intern(name != nullptr ? name : ""));
    return node;
}

bool WorldNode::isSelfOrAncestor(const WorldNode* node) const {
    for (const WorldNode* walk = this; walk != nullptr; walk = walk->parent_) {
        if (walk == node) {
            return true;
        }
    }
    return false;
}

zund::Result WorldNode::addChild(WorldNode* child) {
    if (child->parent_ != nullptr) {
        return kResultChildHasParent;
    }
    if (isSelfOrAncestor(child)) {
        return kResultChildIsAncestor;
    }
    child->previousSibling_ = lastChild_;
    child->nextSibling_ = nullptr;
    if (lastChild_ != nullptr) {
        lastChild_->nextSibling_ = child;
    } else {
        firstChild_ = child;
    }
    lastChild_ = child;
    child->parent_ = this;
    child->invalidateWorldTransform();
    if (isActive()) {
        child->activateInHierarchy();
    } else {
        child->deactivateInHierarchy();
    }
    if (isShown()) {
        child->showInHierarchy();
    } else {
        child->hideInHierarchy();
    }
    if (admitsToWorld()) {
        child->enterWorld();
    }
    return 0;
}

zund::Result WorldNode::removeChild(WorldNode* child) {
    if (child->parent_ == nullptr) {
        return kResultChildHasNoParent;
    }
    if (child->parent_ != this || firstChild_ == nullptr) {
        return kResultNotAChild;
    }
    if (child->previousSibling_ != nullptr) {
        child->previousSibling_->nextSibling_ = child->nextSibling_;
    } else {
        firstChild_ = child->nextSibling_;
    }
    if (child->nextSibling_ != nullptr) {
        child->nextSibling_->previousSibling_ = child->previousSibling_;
    } else {
        lastChild_ = child->previousSibling_;
    }
    if (child->isInWorld()) {
        child->leaveWorld();
    }
    child->invalidateWorldTransform();
    child->parent_ = nullptr;
    child->nextSibling_ = nullptr;
    child->previousSibling_ = nullptr;
    return 0;
}

zund::Result WorldNode::destroyChildren() {
    WorldNode* child = firstChild_;
    while (child != nullptr) {
        WorldNode* next = child->nextSibling_;
        zund::Result result = removeChild(child);
        if (zund::IsFailure(result)) {
            return result;
        }
        result = destroyWorldNodeTree(child);
        if (zund::IsFailure(result)) {
            return result;
        }
        child = next;
    }
    return 0;
}

zund::Result WorldNode::enterWorld() {
    const ScriptScope scope;
    flags_ |= kInWorld;
    updateWorldZIndex();
    updateWorldColor();
    // A start may move or destroy nodes and components of this subtree, or take this node out of the world
    // again: both walks go over copies, skip what is no longer here or already in, and end once this node
    // is out. One added meanwhile was entered by addChild or started by addComponent. The scope keeps a
    // destroyed component's memory, so no new one can take its address during the walk.
    for (WorldNode* child : children()) {
        if (!admitsToWorld()) {
            return 0;
        }
        if (child->parent_ != this || child->isInWorld()) {
            continue;
        }
        const zund::Result result = child->enterWorld();
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    const Vector<Component*> components = components_;
    for (Component* component : components) {
        if (!admitsToWorld()) {
            return 0;
        }
        if (!holds(component) || component->isInWorld()) {
            continue;
        }
        const zund::Result result = runHook(component, &Component::start);
        if (zund::IsFailure(result)) {
            return result;
        }
        if (holds(component) && admitsToWorld()) {
            component->setStarted(true);
        }
    }
    return admitsToWorld() ? start() : 0;
}

zund::Result WorldNode::leaveWorld() {
    const ScriptScope scope;
    // A component a stop attaches meanwhile is not started on the leaving node.
    flags_ |= kLeavingWorld;
    const zund::Result result = stopInWorld();
    flags_ &= zund::IsSuccess(result) ? ~(kInWorld | kLeavingWorld) : ~kLeavingWorld;
    return result;
}

zund::Result WorldNode::stopInWorld() {
    zund::Result result = stop();
    if (zund::IsFailure(result)) {
        return result;
    }
    // As in enterWorld: a stop may change the component list and the children.
    const Vector<Component*> components = components_;
    for (Component* component : components) {
        if (!holds(component) || !component->isInWorld()) {
            continue;
        }
        result = runHook(component, &Component::stop);
        if (zund::IsFailure(result)) {
            return result;
        }
        if (holds(component)) {
            component->setStarted(false);
        }
    }
    for (WorldNode* child : children()) {
        if (child->parent_ != this || !child->isInWorld()) {
            continue;
        }
        result = child->leaveWorld();
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    return 0;
}

Vector<WorldNode*> WorldNode::children() const {
    Vector<WorldNode*> children;
    for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
        children.push_back(child);
    }
    return children;
}

zund::Result WorldNode::runHook(Component* component, zund::Result (Component::*hook)()) {
    if ((component->flags_ & Component::kInHook) != 0) {
        return 0;
    }
    component->flags_ |= Component::kInHook;
    const zund::Result result = (component->*hook)();
    component->flags_ &= ~Component::kInHook;
    return result;
}

bool WorldNode::holds(const Component* component) const {
    return std::find(components_.begin(), components_.end(), component) != components_.end();
}

zund::Result WorldNode::addComponent(Component* component) {
    if (component->node_ != nullptr) {
        return kResultComponentAttached;
    }
    const ScriptScope scope;
    const zund::Result result = component->onAttach(this);
    if (zund::IsFailure(result)) {
        return result;
    }
    component->setNodeActive(isActive());
    components_.push_back(component);
    component->node_ = this;
    // The start may detach (or destroy) the component again: started only while still attached here.
    // Re-attached by its own hook, it is started by the caller of that hook.
    if (admitsToWorld() && !component->isInWorld() && (component->flags_ & Component::kInHook) == 0 &&
        zund::IsSuccess(runHook(component, &Component::start)) && component->node_ == this) {
        component->setStarted(true);
    }
    return 0;
}

zund::Result WorldNode::removeComponent(Component* component) {
    if (!holds(component)) {
        return kResultComponentNotAttached;
    }
    const ScriptScope scope;
    if (component->isInWorld() && zund::IsSuccess(runHook(component, &Component::stop))) {
        component->setStarted(false);
    }
    // The stop may have detached it already.
    const auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end()) {
        return 0;
    }
    // Detached, so out of the world, also when the removal came from inside its own hook (stop not run again).
    component->setStarted(false);
    component->node_ = nullptr;
    components_.erase(it);
    return 0;
}

Vector<Component*> WorldNode::getComponentsOfClass(const LuaValue& classTable) const {
    Vector<Component*> found;
    for (Component* component : components_) {
        if (lua::isInstanceOf(component, classTable)) {
            found.push_back(component);
        }
    }
    return found;
}

Component* WorldNode::getComponentOfClass(const LuaValue& classTable) const {
    for (Component* component : components_) {
        if (lua::isInstanceOf(component, classTable)) {
            return component;
        }
    }
    return nullptr;
}

void WorldNode::setEnabled(bool enabled) {
    if (enabled == ((flags_ & kEnabled) != 0)) {
        return;
    }
    if (enabled) {
        flags_ |= kEnabled;
        if ((flags_ & kAncestorsEnabled) != 0) {
            for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
                child->activateInHierarchy();
            }
            for (Component* component : components_) {
                component->setNodeActive(true);
            }
        }
    } else {
        for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
            child->deactivateInHierarchy();
        }
        for (Component* component : components_) {
            component->setNodeActive(false);
        }
        flags_ &= ~kEnabled;
    }
}

void WorldNode::activateInHierarchy() {
    if ((flags_ & kAncestorsEnabled) != 0) {
        return;
    }
    flags_ |= kAncestorsEnabled;
    if (!isActive()) {
        return;
    }
    for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
        child->activateInHierarchy();
    }
    for (Component* component : components_) {
        component->setNodeActive(true);
    }
}

void WorldNode::deactivateInHierarchy() {
    if ((flags_ & kAncestorsEnabled) == 0) {
        return;
    }
    flags_ &= ~kAncestorsEnabled;
    for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
        child->deactivateInHierarchy();
    }
    for (Component* component : components_) {
        component->setNodeActive(false);
    }
}

void WorldNode::setVisible(bool visible) {
    if (visible) {
        if ((flags_ & kAncestorsVisible) != 0) {
            for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
                child->showInHierarchy();
            }
        }
        flags_ |= kVisible;
    } else {
        for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
            child->hideInHierarchy();
        }
        flags_ &= ~kVisible;
    }
}

void WorldNode::showInHierarchy() {
    if ((flags_ & kAncestorsVisible) != 0) {
        return;
    }
    flags_ |= kAncestorsVisible;
    if ((flags_ & kVisible) != 0) {
        for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
            child->showInHierarchy();
        }
    }
}

void WorldNode::hideInHierarchy() {
    if ((flags_ & kAncestorsVisible) == 0) {
        return;
    }
    flags_ &= ~kAncestorsVisible;
    if ((flags_ & kVisible) != 0) {
        for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
            child->hideInHierarchy();
        }
    }
}

void WorldNode::markDestroyed() {
    if (isMarkedDestroyed()) {
        return;
    }
    flags_ |= kDestroyed;
    for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
        child->markDestroyed();
    }
}

zund::Result destroyWorldNodeTree(WorldNode* node) {
    for (Component* component : node->components()) {
        destroyComponent(component);
    }
    WorldNode* child = node->firstChild();
    while (child != nullptr) {
        WorldNode* next = child->nextSibling();
        destroyWorldNodeTree(child);
        child = next;
    }
    node->destroyScriptObject();
    delete node;
    return 0;
}

} // namespace dwen
