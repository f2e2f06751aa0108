/*
 * Answers the script-visible type queries from one constant table of names and base types. The
 * name and base lookups read a row directly, and the kind test reads one bit mask per type, built
 * at compile time by walking each type's chain of bases up to the root. A value outside 0-20 gets
 * "?", itself as its base, or false. PHYSICS, VIDEO and PARTICLE_SYSTEM_COMPONENT get no bits at
 * all.
 */
#include "engine/scene/BaseObject.h"

namespace dwen {

namespace {

using T = BASE_OBJECT_TYPE;

struct TypeRow {
    const char* name;
    T base; // the type itself for the root and for the classless values
};

// Rows are indexed by the enum value, so their order must match the enum. Every base is its own
// index or a smaller one, which is what ends the chain walk below.
constexpr TypeRow kTypes[kBaseObjectTypeCount] = {
    {"BASE_OBJECT_TYPE_BASE_OBJECT", T::BASE_OBJECT},
    {"BASE_OBJECT_TYPE_BASE_SCRIPT_OBJECT", T::BASE_OBJECT},
    {"BASE_OBJECT_TYPE_RESOURCE_HANDLE", T::BASE_OBJECT},
    {"BASE_OBJECT_TYPE_WORLD_NODE", T::BASE_SCRIPT_OBJECT},
    {"BASE_OBJECT_TYPE_COMPONENT", T::BASE_SCRIPT_OBJECT},
    {"BASE_OBJECT_TYPE_VISUAL_COMPONENT", T::COMPONENT},
    {"BASE_OBJECT_TYPE_ANIMATED_SPRITE", T::VISUAL_COMPONENT},
    {"BASE_OBJECT_TYPE_PHYSICS", T::PHYSICS},
    {"BASE_OBJECT_TYPE_SCRIPT", T::COMPONENT},
    {"BASE_OBJECT_TYPE_LABEL", T::VISUAL_COMPONENT},
    {"BASE_OBJECT_TYPE_VIDEO", T::VIDEO},
    {"BASE_OBJECT_TYPE_MESH", T::VISUAL_COMPONENT},
    {"BASE_OBJECT_TYPE_CAMERA", T::COMPONENT},
    {"BASE_OBJECT_TYPE_ANIMATOR", T::COMPONENT},
    {"BASE_OBJECT_TYPE_SOUND", T::COMPONENT},
    {"BASE_OBJECT_TYPE_SOUND_LISTENER", T::COMPONENT},
    {"BASE_OBJECT_TYPE_TILEMAP", T::VISUAL_COMPONENT},
    {"BASE_OBJECT_TYPE_CLICKABLE", T::COMPONENT},
    {"BASE_OBJECT_TYPE_TEXTURE_COMPONENT", T::VISUAL_COMPONENT},
    {"BASE_OBJECT_TYPE_SPRITE_COMPONENT", T::VISUAL_COMPONENT},
    {"BASE_OBJECT_TYPE_PARTICLE_SYSTEM_COMPONENT", T::PARTICLE_SYSTEM_COMPONENT},
};

constexpr bool isClassless(T type) {
    return type == T::PHYSICS || type == T::VIDEO || type == T::PARTICLE_SYSTEM_COMPONENT;
}

// Bit k of entry t: a class of type t is of kind k. Worked out once from the base column.
struct KindMasks {
    std::uint32_t masks[kBaseObjectTypeCount] = {};
    constexpr KindMasks() {
        for (std::int32_t t = 0; t < kBaseObjectTypeCount; ++t) {
            // A classless type keeps mask 0, so isTypeKindOf answers false for it even when asked
            // about its own type.
            if (isClassless(static_cast<T>(t))) {
                continue;
            }
            std::int32_t k = t;
            // Example: ANIMATED_SPRITE (6) walks 6, 5, 4, 1, 0 and stops where BASE_OBJECT is its
            // own base, giving the mask 0x73.
            for (;;) {
                masks[t] |= 1u << k;
                const std::int32_t base = static_cast<std::int32_t>(kTypes[k].base);
                if (base == k) {
                    break;
                }
                k = base;
            }
        }
    }
};
constexpr KindMasks kKindMasks;

bool inRange(T type) {
    const auto value = static_cast<std::int32_t>(type);
    return value >= 0 && value < kBaseObjectTypeCount;
}

} // namespace

const char* baseObjectTypeName(BASE_OBJECT_TYPE type) {
    return inRange(type) ? kTypes[static_cast<std::int32_t>(type)].name : "?";
}

bool isTypeKindOf(BASE_OBJECT_TYPE type, BASE_OBJECT_TYPE kind) {
    if (!inRange(type) || !inRange(kind)) {
        return false;
    }
    return (kKindMasks.masks[static_cast<std::int32_t>(type)] >> static_cast<std::int32_t>(kind)) & 1u;
}

BASE_OBJECT_TYPE baseTypeOf(BASE_OBJECT_TYPE type) {
    return inRange(type) ? kTypes[static_cast<std::int32_t>(type)].base : type;
}

} // namespace dwen
