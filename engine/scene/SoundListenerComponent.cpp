/*
 * Registers the sound-listener factory, records where the sound and listener pools live, and runs
 * the per-frame listener step. findSoundLists must run after both factories are registered, or the
 * matching list stays null. updateSoundListener walks the listener pool's live list to find the
 * running listener, hands its world position to the sound manager, then moves every positional
 * sound instance to its node's world position. clearSoundLists resets both pointers to null.
 */
#include "engine/scene/SoundListenerComponent.h"

#include "engine/app/sound/SoundInstance.h"
#include "engine/app/sound/SoundManager.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/PoolSizes.h"
#include "engine/scene/SoundComponent.h"
#include "engine/scene/WorldNode.h"

namespace dwen {

SoundLists g_soundLists;

namespace {

template <class T> const ObjectPoolAllocator<T>* poolOf(COMPONENT_TYPE kind) {
    if (g_componentFactoryRegistry == nullptr) {
        return nullptr;
    }
    // The dynamic_cast yields null when the registry has no factory for the kind or one of another
    // type, so the caller gets null instead of a wrong pool.
    auto* typed = dynamic_cast<ComponentFactory<T>*>(g_componentFactoryRegistry->find(kind));
    return typed != nullptr ? &typed->pool() : nullptr;
}

void worldPosition(Component* component, float* x, float* y) {
    *x = 0.0f;
    *y = 0.0f;
    if (component->node() != nullptr) {
        component->node()->getWorldPosition(x, y);
    }
}

} // namespace

zund::Result registerSoundListenerComponentFactory() {
    if (g_componentFactoryRegistry == nullptr) {
        return zund::kResultOutOfMemory;
    }
    const PoolSize* size = findPoolSize(FactoryGroup::Component, COMPONENT_TYPE_SOUND_LISTENER);
    auto* factory = newFactory<ComponentFactory<SoundListenerComponent>>(
        COMPONENT_TYPE_SOUND_LISTENER, zund::GlobalOrDefaultAllocator(), size != nullptr ? size->capacity : 64u);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_componentFactoryRegistry->registerFactory(factory);
}

void findSoundLists() {
    g_soundLists.sounds = poolOf<SoundComponent>(COMPONENT_TYPE_SOUND);
    g_soundLists.listeners = poolOf<SoundListenerComponent>(COMPONENT_TYPE_SOUND_LISTENER);
}

void clearSoundLists() {
    g_soundLists = SoundLists{};
}

void updateSoundListener() {
    if (s_soundManager == nullptr || g_soundLists.listeners == nullptr) {
        return;
    }
    // The live list runs newest first: the last running entry is the oldest running listener.
    SoundListenerComponent* listener = nullptr;
    for (SoundListenerComponent* candidate = g_soundLists.listeners->liveHead(); candidate != nullptr;
         candidate = ObjectPoolAllocator<SoundListenerComponent>::nextLive(candidate)) {
        // For example, with live list C, B, A where B and A are running, the loop picks B and then
        // A, so A is used.
        if (candidate->isRunning()) {
            listener = candidate;
        }
    }
    if (listener == nullptr) {
        s_soundManager->clearListener();
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    worldPosition(listener, &x, &y);
    s_soundManager->setListener(x, y);
    // The sound pass runs only when a listener exists; without one the manager's listener is
    // cleared and instances are not moved.
    if (g_soundLists.sounds == nullptr) {
        return;
    }
    for (SoundComponent* sound = g_soundLists.sounds->liveHead(); sound != nullptr;
         sound = ObjectPoolAllocator<SoundComponent>::nextLive(sound)) {
        // Non-positional sounds and sounds without an instance keep their state.
        if (sound->positional() && sound->instance() != nullptr) {
            worldPosition(sound, &x, &y);
            sound->instance()->setPosition(x, y);
        }
    }
}

} // namespace dwen
