#pragma once

#include "base/Result.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Component.h"

namespace dwen {

// A component whose whole behaviour is its Lua class: the base start and stop hooks, the class's update.
class ScriptComponent final : public Component {
    DWEN_CLASS_ALLOCATOR(ScriptComponent)

public:
    explicit ScriptComponent(COMPONENT_TYPE kind = COMPONENT_TYPE_SCRIPT) : Component(kind) {}

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::SCRIPT; }
};

// Registers the script component factory (kind 7, 128 per chunk).
zund::Result registerScriptComponentFactory();

} // namespace dwen
