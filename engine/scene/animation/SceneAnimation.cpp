/*
 * Loads a scene animation from JSON text. The text needs a "duration" and an "animations" array,
 * and each array element makes a track from its "type" name and loads it with the duration. An
 * optional "events" array then gives time and name pairs. After parsing, finishLoad resolves each
 * track's resources, and unload destroys the tracks and frees both lists.
 * registerSceneAnimationFactory installs a pooled factory for this resource kind.
 */
#include "engine/scene/animation/SceneAnimation.h"

#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/JsonIdentifier.h"
#include "engine/scene/PoolSizes.h"

namespace dwen {

zund::Result SceneAnimation::loadFromMemory(const void* bytes, std::uint32_t size) {
    json::Document document;
    // A parse failure returns before any member changes.
    if (!document.parse(static_cast<const char*>(bytes), size, nullptr)) {
        return json::kResultParseFailed;
    }
    const json::ValueRef root = document.root();
    // The duration is read first because each track's load receives it.
    zund::Result result = json::getMemberFloat(root, "duration", &duration_);
    if (result != 0) {
        return result;
    }
    json::ValueRef animations;
    std::uint32_t count = 0;
    if ((result = json::getMemberArray(root, "animations", &animations, &count)) != 0) {
        return result;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        json::ValueRef element;
        Identifier type;
        if ((result = json::getArrayElement(animations, i, &element)) != 0 ||
            (result = json::getIdentifierMember(element, "type", &type)) != 0) {
            return result;
        }
        PropertyAnimationBase* track = createPropertyAnimation(type.getString());
        if (track == nullptr) {
            // A type outside the eleven names makes no track.
            return json::kResultWrongType;
        }
        // A track that fails to load is not yet in tracks_, so it is destroyed here. Tracks loaded
        // earlier stay until unload.
        if ((result = track->load(element, duration_)) != 0) {
            destroyPropertyAnimation(track);
            return result;
        }
        tracks_.push_back(track);
    }
    // A missing "events" member is accepted. One that is present but not an array fails in
    // getMemberArray.
    if (json::lookupMemberByHash(root, "events").isNull()) {
        return 0;
    }
    json::ValueRef events;
    if ((result = json::getMemberArray(root, "events", &events, &count)) != 0) {
        return result;
    }
    events_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        json::ValueRef element;
        Event event;
        if ((result = json::getArrayElement(events, i, &element)) != 0 ||
            (result = json::getMemberFloat(element, "time", &event.time)) != 0 ||
            (result = json::getIdentifierMember(element, "name", &event.name)) != 0) {
            return result;
        }
        events_.push_back(event);
    }
    return 0;
}

zund::Result SceneAnimation::finishLoad() {
    for (PropertyAnimationBase* track : tracks_) {
        const zund::Result result = track->resolveResources();
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

zund::Result SceneAnimation::unload() {
    const std::size_t count = tracks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (tracks_[i] != nullptr) {
            destroyPropertyAnimation(tracks_[i]);
        }
    }
    // Swapping with an empty vector frees the capacity as well as the elements.
    Vector<PropertyAnimationBase*>().swap(tracks_);
    Vector<Event>().swap(events_);
    return 0;
}

zund::Result registerSceneAnimationFactory() {
    constexpr auto kKind = static_cast<std::uint32_t>(ResourceKind::SceneAnimation);
    // The pool capacity comes from the pool-size table, or 64 when the kind has no entry.
    const PoolSize* size = findPoolSize(FactoryGroup::Resource, static_cast<std::int32_t>(kKind));
    auto* factory = newFactory<ResourceFactory<Resource, SceneAnimation>>(kKind, zund::GlobalOrDefaultAllocator(),
                                                                           size != nullptr ? size->capacity : 64u);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_resourceFactoryRegistry->registerFactory(factory);
}

} // namespace dwen
