#pragma once

#include "base/NumericalVector.h"
#include "engine/resources/ResourceHandle.h"
#include "engine/scene/Identifier.h"

#include <cstdint>

namespace dwen {

class BaseScriptObject;

// The eleven value types a track animates, in the order the file's type names are tried.
enum class PropertyValueType : std::int32_t {
    Bool = 0,
    Int = 1,
    Int2 = 2,
    Int3 = 3,
    Int4 = 4,
    Float = 5,
    Float2 = 6,
    Float3 = 7,
    Float4 = 8,
    String = 9,
    Resource = 10,
};

inline constexpr std::int32_t kPropertyValueTypeCount = 11;

using Int2 = zund::NumericalVector<std::int32_t, 2>;
using Int3 = zund::NumericalVector<std::int32_t, 3>;
using Int4 = zund::NumericalVector<std::int32_t, 4>;
using Float2 = zund::NumericalVector<float, 2>;
using Float3 = zund::NumericalVector<float, 3>;
using Float4 = zund::NumericalVector<float, 4>;
using ResourceValue = ResourceHandle<Resource>;

template <class T> struct PropertyValueTypeOf;
template <> struct PropertyValueTypeOf<bool> { static constexpr PropertyValueType value = PropertyValueType::Bool; };
template <> struct PropertyValueTypeOf<std::int32_t> { static constexpr PropertyValueType value = PropertyValueType::Int; };
template <> struct PropertyValueTypeOf<Int2> { static constexpr PropertyValueType value = PropertyValueType::Int2; };
template <> struct PropertyValueTypeOf<Int3> { static constexpr PropertyValueType value = PropertyValueType::Int3; };
template <> struct PropertyValueTypeOf<Int4> { static constexpr PropertyValueType value = PropertyValueType::Int4; };
template <> struct PropertyValueTypeOf<float> { static constexpr PropertyValueType value = PropertyValueType::Float; };
template <> struct PropertyValueTypeOf<Float2> { static constexpr PropertyValueType value = PropertyValueType::Float2; };
template <> struct PropertyValueTypeOf<Float3> { static constexpr PropertyValueType value = PropertyValueType::Float3; };
template <> struct PropertyValueTypeOf<Float4> { static constexpr PropertyValueType value = PropertyValueType::Float4; };
template <> struct PropertyValueTypeOf<Identifier> { static constexpr PropertyValueType value = PropertyValueType::String; };
template <> struct PropertyValueTypeOf<ResourceValue> { static constexpr PropertyValueType value = PropertyValueType::Resource; };

// The type text of the animation files ("bool" ... "resource"); null outside the eleven.
const char* propertyValueTypeName(PropertyValueType type);

// Writes one value into its target. `value` points at a value of the property's type; the registry's
// setters ignore `property`, the script setters use it as the field or method name.
using PropertySetter = void (*)(BaseScriptObject* target, const void* value, Identifier property);

} // namespace dwen
