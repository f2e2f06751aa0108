#pragma once

#include "engine/scene/BaseObject.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/animation/PropertyValue.h"

namespace dwen {

class Component;
class Resource;

// One animatable property: its setter and the value type the setter reads. Binding compares the type
// with the track's, so a track can never hand a setter a value of another size or meaning.
struct AnimatableProperty {
    PropertySetter setter = nullptr;
    PropertyValueType type = PropertyValueType::Bool;
};

// Property names to setters, one map per exact object type (as getType answers). Filled once at
// framework start, read when tracks bind.
class AnimatablePropertyRegistry {
public:
    // Interns the name; a second entry of the same name in the same map replaces the first.
    void add(BASE_OBJECT_TYPE type, const char* name, PropertyValueType valueType, PropertySetter setter);
    // Null when the type has no property of that name (or a null setter).
    const AnimatableProperty* find(BASE_OBJECT_TYPE type, Identifier name) const;
    void clear();

    const Map<Identifier, AnimatableProperty>& properties(BASE_OBJECT_TYPE type) const {
        return maps_[static_cast<std::int32_t>(type)];
    }

private:
    Map<Identifier, AnimatableProperty> maps_[kBaseObjectTypeCount];
};

extern AnimatablePropertyRegistry* g_animatablePropertyRegistry;
// Made empty and filled (registerAnimatableProperties); destroying clears the maps first.
void createAnimatablePropertyRegistry();
void destroyAnimatablePropertyRegistry();

// Every property of nodes and component kinds.
void registerAnimatableProperties(AnimatablePropertyRegistry& registry);


} // namespace dwen
