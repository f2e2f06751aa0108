#pragma once

#include <cstdint>

namespace dwen {

// Type numbers of the engine objects scripts can hold; not the component-kind numbering. PHYSICS, VIDEO and
// PARTICLE_SYSTEM_COMPONENT have no class.
enum class BASE_OBJECT_TYPE : std::int32_t {
    BASE_OBJECT = 0,
    BASE_SCRIPT_OBJECT = 1,
    RESOURCE_HANDLE = 2,
    WORLD_NODE = 3,
    COMPONENT = 4,
    VISUAL_COMPONENT = 5,
    ANIMATED_SPRITE = 6,
    PHYSICS = 7,
    SCRIPT = 8,
    LABEL = 9,
    VIDEO = 10,
    MESH = 11,
    CAMERA = 12,
    ANIMATOR = 13,
    SOUND = 14,
    SOUND_LISTENER = 15,
    TILEMAP = 16,
    CLICKABLE = 17,
    TEXTURE_COMPONENT = 18,
    SPRITE_COMPONENT = 19,
    PARTICLE_SYSTEM_COMPONENT = 20,
};

inline constexpr std::int32_t kBaseObjectTypeCount = 21;

// The stored name ("BASE_OBJECT_TYPE_WORLD_NODE"); "?" outside 0-20.
const char* baseObjectTypeName(BASE_OBJECT_TYPE type);
// True when a class of type `type` is `kind` or derives from it; false for values outside 0-20.
bool isTypeKindOf(BASE_OBJECT_TYPE type, BASE_OBJECT_TYPE kind);
// The base class's type, or the type itself for BASE_OBJECT and the classless values.
BASE_OBJECT_TYPE baseTypeOf(BASE_OBJECT_TYPE type);

// Root of every engine object scripts can hold; answers its type without run-time type information.
class BaseObject {
public:
    virtual ~BaseObject() = default;
    virtual bool isKindOf(BASE_OBJECT_TYPE type) const { return isTypeKindOf(getType(), type); }
    virtual BASE_OBJECT_TYPE getType() const = 0;
};

} // namespace dwen
