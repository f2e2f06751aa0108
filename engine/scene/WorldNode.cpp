// World nodes: creation, hierarchy, world entry and exit, components, enabled and visible propagation,
// deferred and subtree destruction. Transforms, colours and z-indices are in WorldNodeTransform.cpp.
#include "engine/scene/WorldNode.h"

#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/scene/Component.h"
#include "engine/scene/HookGuard.h"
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
    if (child->parent_ == nullptr || (child->flags_ & kDetaching) != 0) {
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
    // Its stops see the parent, but can neither remove it again nor link it anywhere else.
    if (child->isInWorld()) {
        child->flags_ |= kDetaching;
        child->leaveWorld();
        child->flags_ &= ~kDetaching;
    }
    child->invalidateWorldTransform();
    child->parent_ = nullptr;
    child->nextSibling_ = nullptr;
    child->previousSibling_ = nullptr;
    return 0;
}

zund::Result WorldNode::destroyChildren() {
    // The first child is taken anew after each removal: a stop may move any node, also the next sibling
    // under the leaving child. Nothing linked here meanwhile enters the world, so its removal runs no hook.
    const bool admitted = admitsToWorld();
    if (admitted) {
        flags_ |= kLeavingWorld;
    }
    zund::Result result = 0;
    while (firstChild_ != nullptr) {
        WorldNode* child = firstChild_;
        result = removeChild(child);
        if (zund::IsFailure(result)) {
            break;
        }
        result = destroyWorldNodeTree(child);
        if (zund::IsFailure(result)) {
            break;
        }
    }
    if (admitted) {
        flags_ &= ~kLeavingWorld;
    }
    return result;
}

zund::Result WorldNode::enterWorld() {
    const ScriptScope scope;
    const std::uint32_t walk = ++walks_;
    flags_ = (flags_ | kInWorld) & ~kLeavingWorld;
    updateWorldZIndex();
    updateWorldColor();
    // Each step first checks that no hook took the node out of the world (or moved it, which ran a walk
    // of its own). The scope keeps a destroyed component's memory, so no new one takes its address meanwhile.
    const auto current = [this, walk] { return walks_ == walk && admitsToWorld(); };
    for (WorldNode* child : children()) {
        if (!current()) {
            return 0;
        }
        if (isLinkedChild(child) && !child->isInWorld()) {
            const zund::Result result = child->enterWorld();
            if (zund::IsFailure(result)) {
                return result;
            }
        }
    }
    const Vector<Component*> components = components_;
    for (Component* component : components) {
        if (!current()) {
            return 0;
        }
        if (holds(component)) {
            settleComponent(component);
        }
    }
    // A node inside one of its own hooks gets its start, if it still owes one, when that hook returns.
    if (!current()) {
        return 0;
    }
    return settleOwnHooks();
}

zund::Result WorldNode::leaveWorld() {
    const ScriptScope scope;
    const std::uint32_t walk = ++walks_;
    // A component attached meanwhile is not started, a child added is not entered.
    flags_ |= kLeavingWorld;
    // Inside its own start, the stop is owed until that start returns (settleOwnHooks); a node whose start
    // has not run (a walk overtaken before it) gets no stop.
    zund::Result result = 0;
    if (isStarted() && !isInHook()) {
        flags_ &= ~kStarted;
        {
            const HookGuard<WorldNode> guard(*this);
            result = stop();
        }
        // A stop that put the node back into the world owes its start.
        settleOwnHooks();
    }
    if (zund::IsSuccess(result) && walks_ == walk) {
        result = stopInWorld(walk);
    }
    if (walks_ == walk) {
        flags_ &= zund::IsSuccess(result) ? ~(kInWorld | kLeavingWorld) : ~kLeavingWorld;
    }
    return result;
}

zund::Result WorldNode::settleOwnHooks() {
    zund::Result result = 0;
    while (!isInHook()) {
        if (isStarted() && !isInWorld()) {
            flags_ &= ~kStarted;
            const HookGuard<WorldNode> guard(*this);
            stop();
        } else if (!isStarted() && admitsToWorld()) {
            flags_ |= kStarted;
            const HookGuard<WorldNode> guard(*this);
            result = start();
        } else {
            break;
        }
    }
    return result;
}

zund::Result WorldNode::stopInWorld(std::uint32_t walk) {
    // As in enterWorld: a stop may change the component list and the children, or move this node.
    const Vector<Component*> components = components_;
    for (Component* component : components) {
        if (walks_ != walk) {
            return 0;
        }
        if (holds(component)) {
            settleComponent(component);
        }
    }
    for (WorldNode* child : children()) {
        if (walks_ != walk) {
            return 0;
        }
        if (isLinkedChild(child) && child->isInWorld()) {
            const zund::Result result = child->leaveWorld();
            if (zund::IsFailure(result)) {
                return result;
            }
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

bool WorldNode::holds(const Component* component) const {
    return std::find(components_.begin(), components_.end(), component) != components_.end();
}

zund::Result WorldNode::addComponent(Component* component) {
    if (component->node_ != nullptr) {
        return kResultComponentAttached;
    }
    if (component->isBeingDestroyed()) {
        return kResultComponentDestroyed;
    }
    const ScriptScope scope;
    const zund::Result result = component->onAttach(this);
    if (zund::IsFailure(result)) {
        return result;
    }
    // The store of onAttach may have run a script that attached the component elsewhere or destroyed it.
    if (component->node_ != nullptr) {
        return kResultComponentAttached;
    }
    if (component->isBeingDestroyed()) {
        return kResultComponentDestroyed;
    }
    component->setNodeActive(isActive());
    components_.push_back(component);
    component->node_ = this;
    settleComponent(component);
    return 0;
}

zund::Result WorldNode::removeComponent(Component* component) {
    if (!holds(component)) {
        return kResultComponentNotAttached;
    }
    const ScriptScope scope;
    stopComponent(component);
    // The stop may have detached it already, or moved it to another node.
    const auto it = std::find(components_.begin(), components_.end(), component);
    if (it != components_.end()) {
        component->node_ = nullptr;
        components_.erase(it);
    }
    settleComponent(component);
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
