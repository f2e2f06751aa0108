/*
 * Loads animation tracks from JSON and creates their typed objects. createPropertyAnimation maps a
 * type name to a PropertyAnimation<T> built in memory from the global allocator. load reads the
 * target through loadTarget (node path, optional component type and one property member), then
 * each key's time, interpolation and values, and pads the key list with NONE boundary keys at 0
 * and at the duration. For resource tracks, resolveResources later turns key ids into resource
 * handles, and createInstance makes the per-object instance. Both kinds of object are freed
 * through the same allocator.
 */
#include "engine/scene/animation/PropertyAnimation.h"

#include "engine/resources/ResourceManager.h"
#include "engine/scene/JsonIdentifier.h"
#include "engine/scene/SceneDescription.h"

#include <cstring>

namespace dwen {

namespace {

// Declared only; each value type a track can hold has its own specialization below.
template <class T> zund::Result readValue(json::ValueRef value, T* out);

template <> zund::Result readValue(json::ValueRef value, bool* out) { return json::getBool(value, out); }
template <> zund::Result readValue(json::ValueRef value, std::int32_t* out) { return json::getInt(value, out); }
template <> zund::Result readValue(json::ValueRef value, float* out) { return json::getFloat(value, out); }
template <> zund::Result readValue(json::ValueRef value, Identifier* out) { return json::getIdentifier(value, out); }
// At load a resource key holds only its id, and only on success; resolveResources fills in the
// handle later.
template <> zund::Result readValue(json::ValueRef value, ResourceValue* out) {
    Identifier id;
    const zund::Result result = json::getIdentifier(value, &id);
    if (result == 0) {
        out->setId(id);
    }
    return result;
}

// Vector values: an array of at least N numbers; a shorter one is missing components (0x8064000d).
template <std::size_t N> zund::Result readVector(json::ValueRef value, zund::NumericalVector<std::int32_t, N>* out) {
    return json::getArrayInts(value, N, out->values);
}
template <std::size_t N> zund::Result readVector(json::ValueRef value, zund::NumericalVector<float, N>* out) {
    return json::getArrayFloats(value, N, out->values);
}
template <> zund::Result readValue(json::ValueRef value, Int2* out) { return readVector(value, out); }
template <> zund::Result readValue(json::ValueRef value, Int3* out) { return readVector(value, out); }
template <> zund::Result readValue(json::ValueRef value, Int4* out) { return readVector(value, out); }
template <> zund::Result readValue(json::ValueRef value, Float2* out) { return readVector(value, out); }
template <> zund::Result readValue(json::ValueRef value, Float3* out) { return readVector(value, out); }
template <> zund::Result readValue(json::ValueRef value, Float4* out) { return readVector(value, out); }

// How many values each interpolation gives: INSTANT ... BEZIER, NONE.
constexpr std::uint32_t kValuesGiven[] = {1, 1, 2, 2, 4, 4, 0};

// Reads as many values as the key's interpolation gives. INSTANT and CONSTANT read one value
// directly, without a wrapping array. The others need an array of exactly 2 or 4 elements: a
// linear Float2 key needs [[x, y], [x, y]], and a linear key with three elements fails with
// kResultValueCount.
template <class T> zund::Result readKeyValues(json::ValueRef value, typename PropertyAnimation<T>::Key* key) {
    const std::uint32_t given = kValuesGiven[key->interpolation];
    // An unknown "interp" name yields NONE, so such a key loads with no values at all.
    if (given == 0) {
        return 0;
    }
    if (given == 1) {
        return readValue(value, &key->values[0]);
    }
    std::uint32_t count = 0;
    zund::Result result = json::getArraySize(value, &count);
    if (result != 0) {
        return result;
    }
    if (count != given) {
        return kResultValueCount;
    }
    for (std::uint32_t i = 0; i < given; ++i) {
        json::ValueRef element;
        if ((result = json::getArrayElement(value, i, &element)) != 0 ||
            (result = readValue(element, &key->values[i])) != 0) {
            return result;
        }
    }
    return 0;
}

// Placement-new into raw memory from the global allocator; it returns null when nothing can be
// allocated, and destroyPropertyAnimation frees through the same allocator.
template <class T> PropertyAnimationBase* makeTrack() {
    void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(PropertyAnimation<T>),
                                            alignof(PropertyAnimation<T>), 0);
    return block != nullptr ? new (block) PropertyAnimation<T>() : nullptr;
}

struct TrackType {
    const char* name;
    PropertyAnimationBase* (*make)();
};

constexpr TrackType kTrackTypes[] = {
    {"bool", makeTrack<bool>},     {"int", makeTrack<std::int32_t>}, {"int2", makeTrack<Int2>},
    {"int3", makeTrack<Int3>},     {"int4", makeTrack<Int4>},        {"float", makeTrack<float>},
    {"float2", makeTrack<Float2>}, {"float3", makeTrack<Float3>},    {"float4", makeTrack<Float4>},
    {"string", makeTrack<Identifier>}, {"resource", makeTrack<ResourceValue>},
};

} // namespace

KeyInterpolation interpolationFromName(const char* name) {
    // The position in this list equals the enum value, INSTANT to BEZIER. A null name matches
    // nothing and gives NONE.
    static constexpr const char* kNames[] = {"instant", "constant", "nearest", "linear", "hermite", "bezier"};
    for (std::int32_t i = 0; i < 6; ++i) {
        if (name != nullptr && std::strcmp(name, kNames[i]) == 0) {
            return static_cast<KeyInterpolation>(i);
        }
    }
    return NONE;
}

zund::Result PropertyAnimationBase::loadTarget(json::ValueRef track) {
    json::ValueRef path;
    std::uint32_t count = 0;
    zund::Result result = json::getMemberArray(track, "worldNodePath", &path, &count);
    if (result != 0) {
        return result;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        Identifier name;
        if ((result = json::getIdentifierAt(path, i, &name)) != 0) {
            return result;
        }
        worldNodePath.push_back(name);
    }
    // -1 stands for no component type given; a name that is present is mapped by
    // componentKindFromName.
    componentType = -1;
    if (!json::lookupMemberByHash(track, "componentType").isNull()) {
        const char* kind = nullptr;
        if ((result = json::getMemberString(track, "componentType", &kind)) != 0) {
            return result;
        }
        componentType = componentKindFromName(kind);
    }
    // Only the first member present, in this order, is read: a track with both propertyId and
    // scriptPropertyName uses propertyId. The member's index becomes the AnimatedPropertyKind.
    static constexpr const char* kPropertyMembers[] = {"propertyId", "scriptPropertyName", "scriptPropertySetter"};
    for (std::int32_t kind = 0; kind < 3; ++kind) {
        if (json::lookupMemberByHash(track, kPropertyMembers[kind]).isNull()) {
            continue;
        }
        if ((result = json::getIdentifierMember(track, kPropertyMembers[kind], &property)) != 0) {
            return result;
        }
        propertyKind = static_cast<AnimatedPropertyKind>(kind);
        // An empty identifier is rejected as the wrong type, even though it was read successfully.
        return property == s_emptyIdentifier ? json::kResultWrongType : 0;
    }
    // None of the three members is present.
    return json::kResultMissing;
}

template <class T> zund::Result PropertyAnimation<T>::load(json::ValueRef track, float duration) {
    zund::Result result = loadTarget(track);
    if (result != 0) {
        return result;
    }
    json::ValueRef curves;
    std::uint32_t count = 0;
    if ((result = json::getMemberArray(track, "keyCurves", &curves, &count)) != 0) {
        return result;
    }
    // Two extra slots leave room for the two boundary keys that may be added below.
    keys.reserve(count + 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        json::ValueRef object;
        if ((result = json::getArrayElement(curves, i, &object)) != 0) {
            return result;
        }
        Key key;
        if ((result = json::getMemberFloat(object, "time", &key.time)) != 0) {
            return result;
        }
        // A key without "interp" defaults to INSTANT.
        key.interpolation = INSTANT;
        if (!json::lookupMemberByHash(object, "interp").isNull()) {
            const char* name = nullptr;
            if ((result = json::getMemberString(object, "interp", &name)) != 0) {
                return result;
            }
            key.interpolation = interpolationFromName(name);
        }
        json::ValueRef value;
        if ((result = json::findMember(object, "value", &value)) != 0) {
            return result;
        }
        if ((result = readKeyValues<T>(value, &key)) != 0) {
            return result;
        }
        keys.push_back(static_cast<Key&&>(key));
    }
    // An empty keyCurves array loads successfully with no keys and no boundary keys.
    if (keys.empty()) {
        return 0;
    }
    // With duration 2 and keys at 0.5 and 1.5, the list becomes NONE at 0, 0.5, 1.5 and NONE at 2.
    // A first key at exactly 0 gets no boundary key. The boundary keys carry no values.
    if (keys.front().time > 0.0f) {
        Key boundary;
        boundary.interpolation = NONE;
        boundary.time = 0.0f;
        keys.insert(keys.begin(), static_cast<Key&&>(boundary));
    }
    if (keys.back().time < duration) {
        Key boundary;
        boundary.interpolation = NONE;
        boundary.time = duration;
        keys.push_back(static_cast<Key&&>(boundary));
    }
    return 0;
}

template <class T> PropertyAnimationInstanceBase* PropertyAnimation<T>::createInstance() {
    void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(PropertyAnimationInstance<T>),
                                            alignof(PropertyAnimationInstance<T>), 0);
    // The instance keeps a pointer to this track, so the track must outlive every instance made
    // from it.
    return block != nullptr ? new (block) PropertyAnimationInstance<T>(this) : nullptr;
}

template <class T> zund::Result PropertyAnimation<T>::resolveResources() {
    // Compile-time branch, so tracks of every other type return 0 without looping.
    if constexpr (std::is_same_v<T, ResourceValue>) {
        for (Key& key : keys) {
            // Only the values the interpolation gave are resolved, so NONE boundary keys are
            // skipped.
            const std::uint32_t count = kValuesGiven[key.interpolation];
            for (std::uint32_t i = 0; i < count; ++i) {
                // The manager is checked only when there is a value to resolve, so a track whose
                // keys hold no values succeeds even without a manager.
                if (g_resourceManager == nullptr) {
                    return kResultNoEntry;
                }
                const zund::Result result = g_resourceManager->resolveResourceHandle(&key.values[i]);
                if (result != 0) {
                    return result;
                }
            }
        }
    }
    return 0;
}

PropertyAnimationBase* createPropertyAnimation(const char* typeName) {
    if (typeName == nullptr) {
        return nullptr;
    }
    for (const TrackType& type : kTrackTypes) {
        // The match is exact and case-sensitive, and the first matching name is used.
        if (std::strcmp(typeName, type.name) == 0) {
            return type.make();
        }
    }
    return nullptr;
}

void destroyPropertyAnimation(PropertyAnimationBase* track) {
    zund::DestroyAndFree(track, zund::GlobalOrDefaultAllocator());
}

void destroyPropertyAnimationInstance(PropertyAnimationInstanceBase* instance) {
    zund::DestroyAndFree(instance, zund::GlobalOrDefaultAllocator());
}

// The member templates are defined only in this file, so these eleven explicit instantiations are
// what other files link against.
template class PropertyAnimation<bool>;
template class PropertyAnimation<std::int32_t>;
template class PropertyAnimation<Int2>;
template class PropertyAnimation<Int3>;
template class PropertyAnimation<Int4>;
template class PropertyAnimation<float>;
template class PropertyAnimation<Float2>;
template class PropertyAnimation<Float3>;
template class PropertyAnimation<Float4>;
template class PropertyAnimation<Identifier>;
template class PropertyAnimation<ResourceValue>;

} // namespace dwen
