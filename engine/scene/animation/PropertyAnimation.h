#pragma once

#include "base/Allocator.h"
#include "base/Result.h"
#include "engine/resources/json/Json.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/animation/PropertyValue.h"

#include <cstdint>
#include <new>

namespace dwen {

class AnimatablePropertyRegistry;
class BaseScriptObject;
class WorldNode;

// A key's "value" array does not have the count its interpolation needs.
inline constexpr zund::Result kResultValueCount = 0x80650011;

enum KeyInterpolation : std::int32_t {
    INSTANT = 0,
    CONSTANT = 1,
    NEAREST = 2,
    LINEAR = 3,
    HERMITE = 4,
    BEZIER = 5,
    NONE = 6,
};

// "instant" 0 ... "bezier" 5 (exact, case-sensitive); any other text NONE.
KeyInterpolation interpolationFromName(const char* name);

enum class AnimatedPropertyKind : std::int32_t {
    PROPERTY_ID = 0,
    SCRIPT_PROPERTY_NAME = 1,
    SCRIPT_PROPERTY_SETTER = 2,
};

// One track bound to a live object: where it writes and which segment it used last.
class PropertyAnimationInstanceBase {
public:
    virtual ~PropertyAnimationInstanceBase() = default;
    // Walks the track's path from `root`, picks the component and the setter; false leaves it unbound.
    virtual bool bind(const AnimatablePropertyRegistry& registry, WorldNode* root) = 0;
    // Writes the track's value at `time` (seconds), or nothing while unbound.
    virtual void evaluate(float time) = 0;
    // The next evaluation treats its segment as newly entered.
    virtual void reset() = 0;

    BaseScriptObject* target() const { return target_; }
    // The target while it is the object it was bound to (its script side not destroyed since), else null:
    // the only object an evaluation writes.
    BaseScriptObject* liveTarget() const;
    std::int32_t lastSegment() const { return lastSegment_; }

protected:
    BaseScriptObject* target_ = nullptr;
    // The target's script-object id when bound (-1 for one without): a new object in a destroyed target's
    // memory has another.
    std::int32_t targetId_ = -1;
    PropertySetter setter_ = nullptr;
    std::int32_t lastSegment_ = -1;
};

// A track of an animation: which property of which object, and its keys. Concrete for one value type.
class PropertyAnimationBase {
public:
    virtual ~PropertyAnimationBase() = default;
    // Fills an empty track from its JSON object; keys outside [0, duration] get no boundary key there.
    virtual zund::Result load(json::ValueRef track, float duration) = 0;
    // A new unbound instance from the global allocator (null without memory); the caller owns it.
    virtual PropertyAnimationInstanceBase* createInstance() = 0;
    // Resource tracks point their key handles at loaded resources; other tracks do nothing.
    virtual zund::Result resolveResources() = 0;
    virtual PropertyValueType valueType() const = 0;
    virtual std::size_t keyCount() const = 0;

    Vector<Identifier> worldNodePath;
    std::int32_t componentType = -1;
    Identifier property;
    AnimatedPropertyKind propertyKind = AnimatedPropertyKind::PROPERTY_ID;

protected:
    // Path, component type and property (the members every type shares).
    zund::Result loadTarget(json::ValueRef track);
};

template <class T> class PropertyAnimation final : public PropertyAnimationBase {
public:
    struct Key {
        KeyInterpolation interpolation = NONE;
        float time = 0.0f;
        // Start, end, then tangents or control points; only as many as the interpolation gives are set.
        T values[4]{};
    };

    zund::Result load(json::ValueRef track, float duration) override;
    PropertyAnimationInstanceBase* createInstance() override;
    zund::Result resolveResources() override;
    PropertyValueType valueType() const override { return PropertyValueTypeOf<T>::value; }
    std::size_t keyCount() const override { return keys.size(); }

    Vector<Key> keys;
};

template <class T> class PropertyAnimationInstance final : public PropertyAnimationInstanceBase {
public:
    explicit PropertyAnimationInstance(const PropertyAnimation<T>* animation) : animation_(animation) {}

    bool bind(const AnimatablePropertyRegistry& registry, WorldNode* root) override;
    void evaluate(float time) override;
    void reset() override { lastSegment_ = -1; }

private:
    void write(const T& value) const;

    const PropertyAnimation<T>* animation_;
};

// A track of the type named by the file's text, from the global allocator; null for a name outside the
// eleven (or without memory).
PropertyAnimationBase* createPropertyAnimation(const char* typeName);
void destroyPropertyAnimation(PropertyAnimationBase* track);
void destroyPropertyAnimationInstance(PropertyAnimationInstanceBase* instance);

} // namespace dwen
