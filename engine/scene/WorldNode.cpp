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
    if (isInWorld()) {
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
    for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
        const zund::Result result = child->enterWorld();
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    // A start may add or remove (even destroy) components of this node: the walk goes over a copy and
    // skips those no longer in the list; one added meanwhile was started by addComponent. The scope keeps
    // a destroyed one's memory, so no new component can take its address during the walk.
    const Vector<Component*> components = components_;
    for (Component* component : components) {
        if (!holds(component) || component->isInWorld()) {
            continue;
        }
        const zund::Result result = component->start();
        if (zund::IsFailure(result)) {
            return result;
        }
        if (holds(component)) {
            component->setStarted(true);
        }
    }
    return start();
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
    // As in enterWorld: a stop may change the component list.
    const Vector<Component*> components = components_;
    for (Component* component : components) {
        if (!holds(component) || !component->isInWorld()) {
            continue;
        }
        result = component->stop();
        if (zund::IsFailure(result)) {
            return result;
        }
        if (holds(component)) {
            component->setStarted(false);
        }
    }
    for (WorldNode* child = firstChild_; child != nullptr; child = child->nextSibling_) {
        result = child->leaveWorld();
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    return 0;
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
    if ((flags_ & (kInWorld | kLeavingWorld)) == kInWorld && !component->isInWorld() &&
        zund::IsSuccess(component->start()) && component->node_ == this) {
        component->setStarted(true);
    }
    return 0;
}

zund::Result WorldNode::removeComponent(Component* component) {
    if (!holds(component)) {
        return kResultComponentNotAttached;
    }
    const ScriptScope scope;
    if (component->isInWorld() && zund::IsSuccess(component->stop())) {
        component->setStarted(false);
    }
    // The stop may have detached it already.
    const auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end()) {
        return 0;
    }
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
