/*
 * Keeps one name-to-setter map per object type, indexed by the type's integer value, behind one
 * process-wide pointer. createAnimatablePropertyRegistry builds and fills it only while the
 * pointer is null, so a second call does nothing. add and find reject type values outside 0 to
 * kBaseObjectTypeCount - 1. Destroying empties the maps, frees the registry and resets the
 * pointer, so create can run again afterwards.
 */
#include "engine/scene/animation/AnimatablePropertyRegistry.h"

namespace dwen {

AnimatablePropertyRegistry* g_animatablePropertyRegistry = nullptr;

namespace {

constexpr const char* kValueTypeNames[kPropertyValueTypeCount] = {
    "bool", "int", "int2", "int3", "int4", "float", "float2", "float3", "float4", "string", "resource",
};

} // namespace

const char* propertyValueTypeName(PropertyValueType type) {
    const auto index = static_cast<std::int32_t>(type);
    // A value outside the table gives null instead of reading past its end.
    return index >= 0 && index < kPropertyValueTypeCount ? kValueTypeNames[index] : nullptr;
}

void AnimatablePropertyRegistry::add(BASE_OBJECT_TYPE type, const char* name, PropertyValueType valueType,
                                     PropertySetter setter) {
    const auto index = static_cast<std::int32_t>(type);
    if (index < 0 || index >= kBaseObjectTypeCount) {
        return;
    }
    // operator[] creates the entry or overwrites an existing one, so the last registration of a
    // name wins.
    maps_[index][g_identifierTable->intern(name)] = AnimatableProperty{setter, valueType};
}

const AnimatableProperty* AnimatablePropertyRegistry::find(BASE_OBJECT_TYPE type, Identifier name) const {
    const auto index = static_cast<std::int32_t>(type);
    if (index < 0 || index >= kBaseObjectTypeCount) {
        return nullptr;
    }
    const auto found = maps_[index].find(name);
    // An entry stored with a null setter is reported as absent, the same as a missing name.
    if (found == maps_[index].end() || found->second.setter == nullptr) {
        return nullptr;
    }
    return &found->second;
}

void AnimatablePropertyRegistry::clear() {
    for (auto& map : maps_) {
        map.clear();
    }
}

void createAnimatablePropertyRegistry() {
    if (g_animatablePropertyRegistry == nullptr) {
        g_animatablePropertyRegistry = new AnimatablePropertyRegistry();
        registerAnimatableProperties(*g_animatablePropertyRegistry);
    }
}

void destroyAnimatablePropertyRegistry() {
    if (g_animatablePropertyRegistry != nullptr) {
        g_animatablePropertyRegistry->clear();
        delete g_animatablePropertyRegistry;
        g_animatablePropertyRegistry = nullptr;
    }
}

} // namespace dwen
