/*
 * Maps each component kind to its class name through a table indexed by the kind's number.
 */
#include "engine/scene/ComponentType.h"

namespace dwen {

namespace {

// The order must follow the enum: entry n is the name of kind n.
constexpr const char* kComponentTypeNames[kComponentTypeCount] = {
    "SpriteComponent",   "AnimatedSpriteComponent", "TextureComponent",       "TilemapComponent",
    "LabelComponent",    "VideoComponent",          "PhysicsComponent",       "ScriptComponent",
    "MeshComponent",     "CameraComponent",         "AnimatorComponent",      "SoundComponent",
    "SoundListenerComponent", "ClickableComponent", "ParticleSystemComponent",
};

} // namespace

const char* componentTypeName(COMPONENT_TYPE type) {
    if (type < 0 || type >= kComponentTypeCount) {
        return nullptr;
    }
    return kComponentTypeNames[type];
}

} // namespace dwen
