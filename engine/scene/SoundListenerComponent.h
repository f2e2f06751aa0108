#pragma once

#include "base/Result.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectPoolAllocator.h"

namespace dwen {

class SoundComponent;

// The ear of positional sound; the per-frame listener step reads its node's position.
class SoundListenerComponent final : public Component {
    DWEN_CLASS_ALLOCATOR(SoundListenerComponent)

public:
    explicit SoundListenerComponent(COMPONENT_TYPE kind = COMPONENT_TYPE_SOUND_LISTENER) : Component(kind) {}
    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::SOUND_LISTENER; }
};

// The live lists of the sound and sound-listener pools (newest first), kept by the framework.
struct SoundLists {
    const ObjectPoolAllocator<SoundComponent>* sounds = nullptr;
    const ObjectPoolAllocator<SoundListenerComponent>* listeners = nullptr;
};

extern SoundLists g_soundLists;

// Registers the sound-listener factory (kind 12, 64 per chunk).
zund::Result registerSoundListenerComponentFactory();
// Points g_soundLists at the registered pools (null where a kind has no factory).
void findSoundLists();
void clearSoundLists();
// The frame's listener step: the oldest running listener feeds the manager, positional instances follow
// their nodes; no running listener clears the manager's listener.
void updateSoundListener();

} // namespace dwen
