/*
 * Binds one animation track to a live object and writes key values into it at a given time. bind
 * walks the track's node path from a start node, where ".." steps to the parent and any other name
 * picks a child by name, then optionally picks a component by kind. It also picks a setter: a
 * registry row whose value type matches T, or a script field or method setter. evaluate checks
 * that the bound object is still the one bound, finds the key segment that holds the time, and
 * writes a held, nearest or computed value through that setter. The helpers above bind do the
 * arithmetic one component at a time.
 */
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/lua/ScriptSetters.h"
#include "engine/scene/Component.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"
#include "engine/scene/animation/AnimatablePropertyRegistry.h"
#include "engine/scene/animation/PropertyAnimation.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace dwen {

namespace {

// These traits send the integer vectors and the float vectors to their own per-component branches
// in compute.
template <class T> struct IsIntVector : std::false_type {};
template <std::size_t N> struct IsIntVector<zund::NumericalVector<std::int32_t, N>> : std::true_type {};
template <class T> struct IsFloatVector : std::false_type {};
template <std::size_t N> struct IsFloatVector<zund::NumericalVector<float, N>> : std::true_type {};

// The kinds whose values have no arithmetic: they take the nearest value for every computed kind.
template <class T> constexpr bool kChoosesOnly = std::is_same_v<T, bool> || std::is_same_v<T, Identifier> ||
                                                 std::is_same_v<T, ResourceValue>;

// floor(x + 0.5) into 32 bits; values beyond the range saturate and NaN gives 0 instead of undefined
// conversions (extrapolating far outside a segment reaches them).
std::int32_t roundToInt(float x) {
    // Adding 0.5 before floor rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
    const float rounded = std::floor(x + 0.5f);
    // Only NaN compares unequal to itself.
    if (!(rounded == rounded)) {
        return 0;
    }
    // -2^31 is exact in float, so anything at or below it saturates to the minimum.
    if (rounded <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // 2^31 is one past the largest int32 and float cannot hold 2147483647, so every float below
    // 2^31 converts without overflow.
    if (rounded >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(rounded);
}

std::int32_t roundedLinear(std::int32_t a, std::int32_t b, float s) {
    // b - a wraps like the 32-bit hardware subtraction.
    const auto delta = static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a));
    return roundToInt(std::fma(s, static_cast<float>(delta), static_cast<float>(a)));
}

// Computes v0 + s * (v1 - v0), so v0 = 2, v1 = 6 and s = 0.5 give 4. An s outside [0, 1]
// extrapolates along the same line.
float linear(float v0, float v1, float s) { return std::fma(s, v1 - v0, v0); }

// Cubic Hermite: v0 and v1 are the end values and m0 and m1 the tangents per unit of time. Scaling
// the tangents by the segment length d converts them to the 0..1 parameter s. At s = 0.5 the
// weights are h00 = h01 = 0.5, h10 = 0.125 and h11 = -0.125.
float hermite(float v0, float v1, float m0, float m1, float s, float d) {
    const float u = 1.0f - s;
    const float h00 = (1.0f + 2.0f * s) * (u * u);
    const float h01 = (s * s) * (3.0f - 2.0f * s);
    const float h10 = s * (u * u);
    const float h11 = -(s * s) * u;
    float result = h01 * v1;
    result = std::fma(h00, v0, result);
    result = std::fma(d * h10, m0, result);
    return std::fma(d * h11, m1, result);
}

// Cubic Bezier with control values c0 and c1. At s = 0.5 the weights of v0, c0, c1 and v1 are
// 0.125, 0.375, 0.375 and 0.125.
float bezier(float v0, float v1, float c0, float c1, float s) {
    const float u = 1.0f - s;
    float result = (3.0f * s * (u * u)) * c0;
    result = std::fma(u * u * u, v0, result);
    result = std::fma(3.0f * (s * s) * u, c1, result);
    return std::fma(s * s * s, v1, result);
}

// One computed value of an arithmetic kind (LINEAR, HERMITE, BEZIER), component by component.
template <class T> T compute(KeyInterpolation kind, const T* v, float s, float d) {
    if constexpr (std::is_same_v<T, float>) {
        switch (kind) {
        case HERMITE:
            return hermite(v[0], v[1], v[2], v[3], s, d);
        case BEZIER:
            return bezier(v[0], v[1], v[2], v[3], s);
        default:
            return linear(v[0], v[1], s);
        }
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        // Integer kinds ignore kind: they always interpolate linearly and round.
        return roundedLinear(v[0], v[1], s);
    } else if constexpr (IsIntVector<T>::value) {
        T result;
        for (std::size_t i = 0; i < T::size(); ++i) {
            result[i] = roundedLinear(v[0][i], v[1][i], s);
        }
        return result;
    } else {
        // bool, Identifier and ResourceValue never reach compute, because evaluate skips the call
        // for the kinds that only choose.
        static_assert(IsFloatVector<T>::value);
        T result;
        for (std::size_t i = 0; i < T::size(); ++i) {
            switch (kind) {
            case HERMITE:
                result[i] = hermite(v[0][i], v[1][i], v[2][i], v[3][i], s, d);
                break;
            case BEZIER:
                result[i] = bezier(v[0][i], v[1][i], v[2][i], v[3][i], s);
                break;
            default:
                result[i] = linear(v[0][i], v[1][i], s);
                break;
            }
        }
        return result;
    }
}

} // namespace

// target_ and setter_ are cleared first, so every failing return leaves the instance unbound and
// evaluate does nothing.
template <class T> bool PropertyAnimationInstance<T>::bind(const AnimatablePropertyRegistry& registry, WorldNode* root) {
    target_ = nullptr;
    setter_ = nullptr;
    if (root == nullptr) {
        return false;
    }
    const Identifier parentStep = g_identifierTable->intern("..");
    // A ".." step that lands on the world root, or goes past a node with no parent, fails. The
    // path therefore stays below the world root.
    const WorldNode* worldRoot = g_world != nullptr ? &g_world->root : nullptr;
    WorldNode* node = root;
    // An empty path targets root itself.
    for (const Identifier name : animation_->worldNodePath) {
        if (name == parentStep) {
            node = node->parent();
            if (node == nullptr || node == worldRoot) {
                return false;
            }
            continue;
        }
        // When siblings share a name, the first child in order is chosen.
        WorldNode* child = node->firstChild();
        while (child != nullptr && child->name() != name) {
            child = child->nextSibling();
        }
        if (child == nullptr) {
            return false;
        }
        node = child;
    }
    BaseScriptObject* target = node;
    // A componentType of -1 targets the node itself. Otherwise the first component of that kind on
    // the node is the target.
    if (animation_->componentType != -1) {
        target = nullptr;
        for (Component* component : node->components()) {
            if (component->kind() == animation_->componentType) {
                target = component;
                break;
            }
        }
        if (target == nullptr) {
            return false;
        }
    }
    PropertySetter setter = nullptr;
    switch (animation_->propertyKind) {
    case AnimatedPropertyKind::PROPERTY_ID: {
        // The lookup uses the target's runtime type, so a row registered only for a base type is
        // not found here.
        const AnimatableProperty* property = registry.find(target->getType(), animation_->property);
        // A setter reads a value of its own type: a track of another type must not reach it.
        if (property == nullptr || property->type != PropertyValueTypeOf<T>::value) {
            return false;
        }
        setter = property->setter;
        break;
    }
    // The script setters take the property as a field or method name. No value-type check is made
    // for them here.
    case AnimatedPropertyKind::SCRIPT_PROPERTY_NAME:
        setter = &scriptPropertySetter<T>;
        break;
    case AnimatedPropertyKind::SCRIPT_PROPERTY_SETTER:
        setter = &scriptMethodSetter<T>;
        break;
    default:
        return false;
    }
    // The three fields are stored only once every step has succeeded.
    target_ = target;
    // The id is kept so that isGone can tell this object from a later one at the same address.
    targetId_ = target->objectId();
    setter_ = setter;
    return true;
}

namespace {

// Targets are not counted: one destroyed since binding (its script side gone) is dropped, not written, also
// when a new object took its memory (the id names one object for good).
[[gnu::always_inline]] inline bool isGone(const BaseScriptObject* target, std::int32_t targetId) {
    // Reports false (not gone) while the registry, the script runner or its state is missing. A
    // non-negative id must still map to this same pointer; a negative id falls back to a liveness
    // check by pointer.
    return g_scriptObjectRegistry != nullptr && g_scriptRunner != nullptr && g_scriptRunner->state != nullptr &&
           (targetId >= 0 ? g_scriptObjectRegistry->findById(targetId) != target
                          : !g_scriptObjectRegistry->isLive(target));
}

} // namespace

// Returns null for a gone target without unbinding; only evaluate clears the fields.
BaseScriptObject* PropertyAnimationInstanceBase::liveTarget() const {
    return target_ != nullptr && !isGone(target_, targetId_) ? target_ : nullptr;
}

// The setter reads value as the property's type; for registry rows bind has matched that type to
// T.
template <class T> void PropertyAnimationInstance<T>::write(const T& value) const {
    setter_(target_, &value, animation_->property);
}

// Before the first key k is 0, and past the last key k is n - 2, so s falls outside [0, 1] and the
// arithmetic kinds extrapolate. The backward scan picks the later segment at a shared time. For
// keys at 0, 1 and 2: time 1 gives k = 1, and time 3 gives k = 1 with s = 2.
template <class T> void PropertyAnimationInstance<T>::evaluate(float time) {
    if (target_ == nullptr || setter_ == nullptr) {
        return;
    }
    if (isGone(target_, targetId_)) {
        target_ = nullptr;
        setter_ = nullptr;
        return;
    }
    const auto& keys = animation_->keys;
    const auto n = static_cast<std::int32_t>(keys.size());
    if (n == 0) {
        return;
    }
    std::int32_t k = 0;
    if (n >= 2 && !(time < keys[0].time)) {
        k = n - 2;
        for (std::int32_t i = n - 2; i >= 0; --i) {
            if (keys[i].time <= time && time <= keys[i + 1].time) {
                k = i;
                break;
            }
        }
    }
    // lastSegment_ lets INSTANT write once each time the segment changes instead of on every
    // evaluation.
    const std::int32_t previous = lastSegment_;
    lastSegment_ = k;
    const auto& key = keys[static_cast<std::size_t>(k)];
    switch (key.interpolation) {
    case INSTANT:
        if (k != previous) {
            write(key.values[0]);
        }
        return;
    // CONSTANT writes its start value on every evaluation.
    case CONSTANT:
        write(key.values[0]);
        return;
    case NEAREST:
    case LINEAR:
    case HERMITE:
    case BEZIER:
        break;
    // An unknown interpolation writes nothing.
    default:
        return;
    }
    // A lone key has no segment: it holds its start value.
    if (n < 2) {
        write(key.values[0]);
        return;
    }
    const float t0 = key.time;
    const float t1 = keys[static_cast<std::size_t>(k + 1)].time;
    // Values up to and including the midpoint take the start value. For t0 = 0 and t1 = 2, time 1
    // writes values[0] and time 1.01 writes values[1].
    if (key.interpolation == NEAREST || kChoosesOnly<T>) {
        if constexpr (std::is_same_v<T, ResourceValue>) {
            // The setter sees a handle of its own: one more reference for the call's duration.
            const ResourceValue chosen = time <= (t0 + t1) * 0.5f ? key.values[0] : key.values[1];
            write(chosen);
        } else {
            write(time <= (t0 + t1) * 0.5f ? key.values[0] : key.values[1]);
        }
        return;
    }
    // if constexpr keeps compute from being instantiated for the kinds that only choose.
    if constexpr (!kChoosesOnly<T>) {
        const float d = t1 - t0;
        if (d == 0.0f) {
            // A segment of no length: its end value (0 / 0 has no value to interpolate).
            write(key.values[1]);
            return;
        }
        // For example, t0 = 1, t1 = 3 and time 2 give s = 0.5.
        const float s = (time - t0) / d;
        write(compute<T>(key.interpolation, key.values, s, d));
    }
}

// The member templates are defined only in this file, so these eleven instantiations are the types
// other files can link against.
template class PropertyAnimationInstance<bool>;
template class PropertyAnimationInstance<std::int32_t>;
template class PropertyAnimationInstance<Int2>;
template class PropertyAnimationInstance<Int3>;
template class PropertyAnimationInstance<Int4>;
template class PropertyAnimationInstance<float>;
template class PropertyAnimationInstance<Float2>;
template class PropertyAnimationInstance<Float3>;
template class PropertyAnimationInstance<Float4>;
template class PropertyAnimationInstance<Identifier>;
template class PropertyAnimationInstance<ResourceValue>;

} // namespace dwen
