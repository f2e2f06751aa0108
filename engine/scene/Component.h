#pragma once

#include "base/Result.h"
#include "engine/scene/BaseScriptObject.h"
#include "engine/scene/ComponentType.h"

#include <cstdint>

// What holds whenever no engine walk is in progress, and for the object a hook ran on as soon as that hook
// returns:
//  1. a component is on the draw, camera or click list (and holds a sound instance) exactly while started;
//  2. it is started exactly while attached to a node that is in the world and not leaving it, and not being
//     destroyed; its kind's onStart runs once per start and its stop once per stop;
//  3. no list, node, walk, binding or animator holds a freed object (bindings check the target's id);
//  4. no hook of a node or a component is entered again while one of its hooks runs;
//  5. every mark set around a hook is cleared on every way out (HookGuard);
//  6. every node's and component's "start" hook is followed by exactly one "stop" hook before the next
//     start, whatever the start does: a start that took its object out of the world gets its stop when it
//     returns, and a node that its own stop put back into the world gets its start when the stop returns.
// settleComponent restores 1, 2 and 6 after each hook from where the component is then, and
// WorldNode::settleOwnHooks 6 for nodes; node walks end once a nested walk of the same node took over.

namespace dwen {

class WorldNode;
template <class Object> class HookGuard;

inline constexpr zund::Result kResultComponentAttached = 0x80650002;
inline constexpr zund::Result kResultComponentNotAttached = 0x80650003;
// Attaching a component that is being destroyed: destruction is final.
inline constexpr zund::Result kResultComponentDestroyed = 0x8065001F;

// A piece of behaviour or appearance attached to one node. Three bits of state: its own switch, a copy of
// its node's active state and whether it has been started; "active" is the first two together.
class Component : public BaseScriptObject {
public:
    static constexpr std::uint32_t kEnabled = 0x01;
    static constexpr std::uint32_t kNodeActive = 0x02;
    static constexpr std::uint32_t kStarted = 0x04;
    // Destroyed (destroyComponent): dead to scripts, its memory not given back yet.
    static constexpr std::uint32_t kDestroyed = 0x08;
    // While its start or stop runs (HookGuard): neither is entered again for it, and it is never started.
    static constexpr std::uint32_t kInHook = 0x10;
    // Its removal to be destroyed is under way: it cannot be attached again.
    static constexpr std::uint32_t kDestroying = 0x20;

    explicit Component(COMPONENT_TYPE kind) : kind_(kind) {}

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::COMPONENT; }
    bool isInWorld() const override { return (flags_ & kStarted) != 0; }
    bool isActive() const override { return (flags_ & (kEnabled | kNodeActive)) == (kEnabled | kNodeActive); }

    // The kind's start, run by settleComponent after the script hook ("start") once the component is still
    // to be started where that hook left it.
    virtual zund::Result onStart() { return 0; }
    // Sets the table's "worldNode" to the node's table.
    virtual zund::Result onAttach(WorldNode* node);
    virtual void updateWorldZIndex() {}
    virtual void updateWorldColor() {}
    // Every change of the active state, with the new value.
    virtual void onActiveChanged(bool) {}

    void enable();
    void disable();
    // enable or disable, then updateWorldZIndex whether or not anything changed.
    void setEnabled(bool enabled);
    // Called by the owning node only.
    void setNodeActive(bool active);

    bool isSelfEnabled() const { return (flags_ & kEnabled) != 0; }
    bool isDestroyed() const { return (flags_ & kDestroyed) != 0; }
    // Destroyed, or its removal to be destroyed under way.
    bool isBeingDestroyed() const { return (flags_ & (kDestroyed | kDestroying)) != 0; }
    bool isInHook() const { return (flags_ & kInHook) != 0; }
    // Attached to a node in the world that is not leaving it, and not being destroyed: where invariant 2
    // wants it started.
    bool belongsInWorld() const;
    // Refuses any later attachment (removeAndDestroyComponentFromNode, before the stop runs).
    void markDestroying() { flags_ |= kDestroying; }
    // Enabled, node active and started.
    bool isRunning() const { return (flags_ & (kEnabled | kNodeActive | kStarted)) == (kEnabled | kNodeActive | kStarted); }

    std::uint32_t flags() const { return flags_; }
    WorldNode* node() const { return node_; }
    COMPONENT_TYPE kind() const { return kind_; }

private:
    friend class WorldNode;
    friend class HookGuard<Component>;
    friend void destroyComponent(Component* component);
    friend void settleComponent(Component* component);
    friend void stopComponent(Component* component);
    friend void runStop(Component* component);

    void setFlag(std::uint32_t flag, bool on);
    void setStarted(bool started) { started ? flags_ |= kStarted : flags_ &= ~kStarted; }

    std::uint32_t flags_ = kEnabled;
    WorldNode* node_ = nullptr;
    COMPONENT_TYPE kind_;
};

// Brings the component to what invariants 1 and 2 ask where it now is: stops it (kind steps and "stop"
// hook) when it may no longer be started, starts it ("start" hook, then, if it is still to be started where
// the hook left it, onStart) when it sits on a node in the world; a start hook that left it where it may
// not be started is followed by its stop at once. Nothing while one of its hooks runs: the call that runs
// that hook settles it once the hook returns. A component being destroyed and detached is destroyed here.
void settleComponent(Component* component);
// Stops a started component that is not inside a hook, wherever it is attached (a removal stops it before
// detaching it). The caller settles it afterwards.
void stopComponent(Component* component);
// The stop itself (kind's steps and "stop" hook) under its guard, started or not: stopComponent, and the
// stop a start hook owes when it took its component out of the world.
void runStop(Component* component);

// The one way a component dies (scripts, node destruction, pool clean-up): its script side goes at once, so
// no registry, binding or isLive sees it again; the object and its pool memory go when no engine call that
// may run scripts still holds it (ScriptScope). A component already destroyed is left as it is.
void destroyComponent(Component* component);

} // namespace dwen
