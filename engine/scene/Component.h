#pragma once

#include "base/Result.h"
#include "engine/scene/BaseScriptObject.h"
#include "engine/scene/ComponentType.h"

#include <cstdint>

namespace dwen {

class WorldNode;

inline constexpr zund::Result kResultComponentAttached = 0x80650002;
inline constexpr zund::Result kResultComponentNotAttached = 0x80650003;

// A piece of behaviour or appearance attached to one node. Three bits of state: its own switch, a copy of
// its node's active state and whether it has been started; "active" is the first two together.
class Component : public BaseScriptObject {
public:
    static constexpr std::uint32_t kEnabled = 0x01;
    static constexpr std::uint32_t kNodeActive = 0x02;
    static constexpr std::uint32_t kStarted = 0x04;
    // Destroyed (destroyComponent): dead to scripts, its memory not given back yet.
    static constexpr std::uint32_t kDestroyed = 0x08;
    // While its start or stop runs (WorldNode::runHook): neither is entered again for it.
    static constexpr std::uint32_t kInHook = 0x10;

    explicit Component(COMPONENT_TYPE kind) : kind_(kind) {}

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::COMPONENT; }
    bool isInWorld() const override { return (flags_ & kStarted) != 0; }
    bool isActive() const override { return (flags_ & (kEnabled | kNodeActive)) == (kEnabled | kNodeActive); }

    // The script hook, then the kind's own steps (onStart) unless the hook detached the component, destroyed
    // it, or attached it again, which started it. Called by its node.
    zund::Result start() override;
    // The kind's start after the script hook, for a component still attached where it was.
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
    // Enabled, node active and started.
    bool isRunning() const { return (flags_ & (kEnabled | kNodeActive | kStarted)) == (kEnabled | kNodeActive | kStarted); }

    std::uint32_t flags() const { return flags_; }
    WorldNode* node() const { return node_; }
    COMPONENT_TYPE kind() const { return kind_; }

private:
    friend class WorldNode;
    friend void destroyComponent(Component* component);

    void setFlag(std::uint32_t flag, bool on);
    void setStarted(bool started) { started ? flags_ |= kStarted : flags_ &= ~kStarted; }

    std::uint32_t flags_ = kEnabled;
    WorldNode* node_ = nullptr;
    COMPONENT_TYPE kind_;
};

// The one way a component dies (scripts, node destruction, pool clean-up): its script side goes at once, so
// no registry, binding or isLive sees it again; the object and its pool memory go when no engine call that
// may run scripts still holds it (ScriptScope). A component already destroyed is left as it is.
void destroyComponent(Component* component);

} // namespace dwen
