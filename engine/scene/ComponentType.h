#pragma once

#include <cstdint>

namespace dwen {

// Component kinds: the Lua constants, the factory keys and the scene files' "type" texts share these
// numbers. VIDEO, PHYSICS and PARTICLE_SYSTEM have a name but no class.
enum COMPONENT_TYPE : std::int32_t {
    COMPONENT_TYPE_INVALID = -1,
    COMPONENT_TYPE_SPRITE = 0,
    COMPONENT_TYPE_ANIMATED_SPRITE = 1,
    COMPONENT_TYPE_TEXTURE = 2,
    COMPONENT_TYPE_TILEMAP = 3,
    COMPONENT_TYPE_LABEL = 4,
    COMPONENT_TYPE_VIDEO = 5,
    COMPONENT_TYPE_PHYSICS = 6,
    COMPONENT_TYPE_SCRIPT = 7,
    COMPONENT_TYPE_MESH = 8,
    COMPONENT_TYPE_CAMERA = 9,
    COMPONENT_TYPE_ANIMATOR = 10,
    COMPONENT_TYPE_SOUND = 11,
    COMPONENT_TYPE_SOUND_LISTENER = 12,
    COMPONENT_TYPE_CLICKABLE = 13,
    COMPONENT_TYPE_PARTICLE_SYSTEM = 14,
};

inline constexpr std::int32_t kComponentTypeCount = 15;

// The kind's class name ("SpriteComponent"); null for INVALID and values outside 0-14.
const char* componentTypeName(COMPONENT_TYPE type);

} // namespace dwen
