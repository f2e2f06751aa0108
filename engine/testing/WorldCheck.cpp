/*
 * Checks that the global world is consistent: node tree links, node and component flags, which
 * node each component is attached to, the script objects that animators and clickables point at,
 * and the draw, camera and click lists against which components are started. WorldCheck first
 * collects the live nodes and components into vectors and address sets. It then checks nodes, then
 * components, then the lists, and stops at the first failure, whose text is kept in problem_. A
 * global system whose pointer is null is skipped. checkWorld builds a fresh WorldCheck on each
 * call, so nothing carries over between calls.
 */
#include "engine/testing/WorldCheck.h"

#include "engine/resources/render/CameraList.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/scene/AnimatorComponent.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/ClickableComponent.h"
#include "engine/scene/ClickableWorld.h"
#include "engine/scene/Component.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/SoundComponent.h"
#include "engine/scene/VisualComponent.h"
#include "engine/scene/World.h"
#include "engine/scene/animation/PropertyAnimation.h"
#include "engine/scene/WorldNode.h"

#include <algorithm>
#include <sstream>
#include <unordered_set>

namespace dwen::testing {

namespace {

std::string describe(const WorldNode* node) {
    std::ostringstream text;
    text << "node '" << node->name().getString() << "' (" << static_cast<const void*>(node) << ")";
    return text.str();
}

std::string describe(const Component* component) {
    std::ostringstream text;
    text << "component of kind " << component->kind() << " (" << static_cast<const void*>(component) << ")";
    return text.str();
}

// Both sides are compared as addresses, so a VisualComponent can be looked up in a list of its own
// type and a Component in a list of ClickableComponent pointers alike.
template <class T> bool contains(const Vector<T*>& list, const void* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

class WorldCheck {
public:
    // Each loop returns as soon as a check fails, so problem_ holds the first failure in the order
    // nodes, components, lists. checkLists returns nothing, so its failures show only through
    // problem_.
    std::string run() {
        collect();
        for (const WorldNode* node : nodes_) {
            if (!checkNode(node)) {
                return problem_;
            }
        }
        for (const Component* component : components_) {
            if (!checkComponent(component)) {
                return problem_;
            }
        }
        checkLists();
        return problem_;
    }

private:
    // Both sets must be complete before any check runs, because each check looks up parents,
    // children, components and listeners in them. The root is pushed separately, ahead of the
    // entries reached through the pool's live list.
    void collect() {
        if (g_world != nullptr) {
            nodes_.push_back(&g_world->root);
            for (WorldNode* node = g_world->pool.liveHead(); node != nullptr;
                 node = ObjectPoolAllocator<WorldNode>::nextLive(node)) {
                nodes_.push_back(node);
            }
        }
        nodeSet_.insert(nodes_.begin(), nodes_.end());
        if (g_componentFactoryRegistry != nullptr) {
            for (const auto* factory : g_componentFactoryRegistry->factories()) {
                factory->collectLive(&components_);
            }
        }
        componentSet_.insert(components_.begin(), components_.end());
    }

    // Only the first problem is kept; later calls still return false but leave the message as it
    // is. The false result lets callers write "return fail(...)".
    bool fail(const std::string& problem) {
        if (problem_.empty()) {
            problem_ = problem;
        }
        return false;
    }

    bool isRoot(const WorldNode* node) const { return g_world != nullptr && node == &g_world->root; }

    // A node passes when it carries no walk marks, is started exactly when it is in the world, and
    // has a parent that is null or live. Its children must form a doubly linked list that ends at
    // lastChild, and each of its components must be pooled and point back to it.
    bool checkNode(const WorldNode* node) {
        const std::uint32_t walkFlags = WorldNode::kInHook | WorldNode::kDetaching | WorldNode::kLeavingWorld;
        if ((node->flags() & walkFlags) != 0) {
            return fail(describe(node) + " keeps a mark of a hook or walk");
        }
        if (node->isStarted() != node->isInWorld()) {
            return fail(describe(node) + (node->isStarted() ? " is started off the world" : " is in the world, not started"));
        }
        const WorldNode* parent = node->parent();
        if (parent != nullptr && nodeSet_.count(parent) == 0) {
            return fail(describe(node) + " has a parent that is not a live node");
        }
        // The root must always be in the world. Any other node must be in the world exactly when
        // it has a parent that is in the world, so a node in the world with a null parent fails.
        if (isRoot(node) ? !node->isInWorld() : node->isInWorld() != (parent != nullptr && parent->isInWorld())) {
            return fail(describe(node) + (node->isInWorld() ? " is in the world without its parent"
                                                            : " is out of the world under a parent in it"));
        }
        // previous trails the walk, so each child's previousSibling can be matched against it.
        // After the loop it holds the last child, or null when there are no children, and
        // lastChild must equal it.
        const WorldNode* previous = nullptr;
        for (const WorldNode* child = node->firstChild(); child != nullptr; child = child->nextSibling()) {
            if (nodeSet_.count(child) == 0) {
                return fail(describe(node) + " links a child that is not a live node");
            }
            if (child->parent() != node || child->previousSibling() != previous) {
                return fail(describe(node) + " has a child whose links disagree");
            }
            previous = child;
        }
        if (node->lastChild() != previous) {
            return fail(describe(node) + " has a wrong last child");
        }
        for (const Component* component : node->components()) {
            if (componentSet_.count(component) == 0) {
                return fail(describe(node) + " holds a component that is not in a pool");
            }
            if (component->node() != node) {
                return fail(describe(node) + " holds a component attached elsewhere");
            }
        }
        return true;
    }

    // A component passes when it is not destroyed, carries no hook or removal marks, is held by
    // its node, and is started exactly when that node is in the world. On top of that, its entry
    // in the list of its kind and its listeners must agree with that state.
    bool checkComponent(const Component* component) {
        if (component->isDestroyed()) {
            return fail(describe(component) + " is destroyed but still in its pool");
        }
        if ((component->flags() & (Component::kInHook | Component::kDestroying)) != 0) {
            return fail(describe(component) + " keeps a mark of a hook or removal");
        }
        const WorldNode* node = component->node();
        // The link must hold both ways: the component names the node, and the node lists the
        // component.
        if (node != nullptr && (nodeSet_.count(node) == 0 || !contains(node->components(), component))) {
            return fail(describe(component) + " names a node that does not hold it");
        }
        // A component with no node must not be started.
        const bool belongs = node != nullptr && node->isInWorld();
        if (component->isInWorld() != belongs) {
            return fail(describe(component) + (belongs ? " is not started on a node in the world"
                                                       : " is started off the world"));
        }
        // The check above has already passed, so from here started equals belongs.
        const bool started = component->isInWorld();
        // The static_cast relies on the kind test before it. Being in the draw list must match
        // started in both directions.
        if (component->isKindOf(BASE_OBJECT_TYPE::VISUAL_COMPONENT) && gfx::g_spriteBatcher != nullptr) {
            const auto* visual = static_cast<const VisualComponent*>(component);
            if (contains(gfx::g_spriteBatcher->drawList.entries(), visual) != started) {
                return fail(describe(component) + (started ? " is started but not drawn" : " is drawn but not started"));
            }
        }
        if (component->getType() == BASE_OBJECT_TYPE::CAMERA && gfx::g_cameraList != nullptr) {
            const auto& entries = gfx::g_cameraList->entries();
            const bool listed = std::any_of(entries.begin(), entries.end(),
                                            [&](const gfx::CameraEntry& entry) { return entry.camera == component; });
            if (listed != started) {
                return fail(describe(component) + (started ? " is a started camera not listed" : " is a listed camera not started"));
            }
        }
        if (component->getType() == BASE_OBJECT_TYPE::CLICKABLE && g_clickableWorld != nullptr &&
            contains(g_clickableWorld->clickables(), component) != started) {
            return fail(describe(component) + (started ? " is a started clickable not listed" : " is a listed clickable not started"));
        }
        // Only stopped sounds are checked: a started sound may or may not hold an instance.
        if (component->getType() == BASE_OBJECT_TYPE::SOUND && !started &&
            static_cast<const SoundComponent*>(component)->instance() != nullptr) {
            return fail(describe(component) + " holds a sound instance while stopped");
        }
        if (component->getType() == BASE_OBJECT_TYPE::ANIMATOR) {
            const auto* animator = static_cast<const AnimatorComponent*>(component);
            for (const PropertyAnimationInstanceBase* instance : animator->instances()) {
                if (!isLiveObject(instance->liveTarget())) {
                    return fail(describe(component) + " has a binding whose target is no live node or component");
                }
            }
            if (!isLiveObject(animator->eventListener())) {
                return fail(describe(component) + " has an event listener that is no live node or component");
            }
        }
        if (component->getType() == BASE_OBJECT_TYPE::CLICKABLE &&
            !isLiveObject(static_cast<const ClickableComponent*>(component)->clickListener())) {
            return fail(describe(component) + " has a click listener that is no live node or component");
        }
        return true;
    }

    // Null, or a node or component in the world's pools whose script side is still there (the objects a
    // binding or listener may reach).
    bool isLiveObject(const BaseScriptObject* object) const {
        // Null counts as live, so an unset target or listener passes.
        if (object == nullptr) {
            return true;
        }
        // The address must belong to a collected node or component and be live in the script
        // registry. When the registry pointer is null, every non-null object fails.
        const bool known = nodeSet_.count(object) != 0 || componentSet_.count(object) != 0;
        return known && g_scriptObjectRegistry != nullptr && g_scriptObjectRegistry->isLive(object);
    }

    // Every entry of every list is a live component (its memory still its own), started.
    void checkLists() {
        // The set lookup comes before isInWorld, so an entry that is no collected component is
        // reported without being dereferenced. The lambda returns fail's false, and each loop
        // stops at the first bad entry.
        const auto listed = [&](const Component* component, const char* list) {
            if (componentSet_.count(component) == 0) {
                return fail(std::string("the ") + list + " holds an object that is no live component");
            }
            if (!component->isInWorld()) {
                return fail(std::string("the ") + list + " holds " + describe(component) + ", not started");
            }
            return true;
        };
        // These loops catch entries the component pass cannot reach, namely objects in a list that
        // are not among the collected components.
        if (gfx::g_spriteBatcher != nullptr) {
            for (const VisualComponent* entry : gfx::g_spriteBatcher->drawList.entries()) {
                if (!listed(entry, "draw list")) {
                    return;
                }
            }
        }
        if (gfx::g_cameraList != nullptr) {
            for (const gfx::CameraEntry& entry : gfx::g_cameraList->entries()) {
                if (!listed(entry.camera, "camera list")) {
                    return;
                }
            }
        }
        if (g_clickableWorld != nullptr) {
            for (const ClickableComponent* entry : g_clickableWorld->clickables()) {
                if (!listed(entry, "click list")) {
                    return;
                }
            }
            // A null pressed clickable is allowed, and a non-null one only has to be a live
            // component; it need not be started.
            if (g_clickableWorld->pressed != nullptr && componentSet_.count(g_clickableWorld->pressed) == 0) {
                fail("the click dispatch names a pressed clickable that is no live component");
            }
        }
    }

    Vector<const WorldNode*> nodes_;
    // Both sets hold const void* so that nodes, components and BaseScriptObject pointers can all
    // be matched by address alone. The vectors keep the order in which checks report.
    std::unordered_set<const void*> nodeSet_;
    Vector<Component*> components_;
    std::unordered_set<const void*> componentSet_;
    std::string problem_;
};

} // namespace

std::string checkWorld() {
    return WorldCheck().run();
}

} // namespace dwen::testing
