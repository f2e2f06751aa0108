/*
 * Reads typed data out of a parsed Document: each accessor first finds a value, checks its type
 * and, for integers, its range, and only then writes the caller's output. Member look-up turns the
 * name into its interned pointer through the document's string table, then binary-searches the
 * object's members, which the parser sorted by that pointer. The composite accessors are built on
 * findMember, getMemberOfType and getArrayElement, so a missing member and a wrong type are told
 * apart the same way throughout.
 */
#include "engine/resources/json/Json.h"

#include <cmath>
#include <cstring>

namespace dwen::json {

namespace {

// No bounds check here; every caller checks the index against the count first.
ValueRef child(ValueRef container, std::uint32_t index) {
    return ValueRef{container.value->payload.children.first + index, container.strings};
}

bool isType(ValueRef value, ValueType type) {
    return value.value != nullptr && value.value->type() == type;
}

bool isContainer(ValueRef value) {
    return value.value != nullptr && value.value->isContainer();
}

// Integral numbers within [low, high] only: 3.0 is 3, 3.5 and 3e10 are refused.
bool toIntegral(double number, double low, double high, double* integral) {
    if (!(number >= low && number <= high) || std::trunc(number) != number) {
        return false;
    }
    *integral = number;
    return true;
}

} // namespace

// Returns a null value, keeping the table, for a non-object, an empty object or a missing table,
// so a caller learns of a missing member only through isNull. The name must be null-terminated.
ValueRef lookupMemberByHash(ValueRef object, const char* name) {
    const Value* value = object.value;
    if (value == nullptr || value->type() != ValueType::Object || value->payload.children.count == 0 ||
        object.strings == nullptr) {
        return ValueRef{nullptr, object.strings};
    }
    const std::size_t length = std::strlen(name);
    if (length > UINT32_MAX) {
        return ValueRef{nullptr, object.strings};
    }
    // Interning gives each distinct name one pointer per document, so when no slot holds these
    // bytes no member anywhere can match, and the search below can compare addresses instead of
    // bytes.
    const char* interned =
        object.strings->find(name, static_cast<std::uint32_t>(length), hashKey(name, length));
    if (interned == nullptr) {
        return ValueRef{nullptr, object.strings};
    }
    const auto key = reinterpret_cast<std::uintptr_t>(interned);
    const Value* low = value->payload.children.first;
    const Value* high = low + value->payload.children.count;
    // This works because finish sorted each object's members by name address. With 5 members the
    // first probe is index 2; a larger address there moves high to 2, a smaller one moves low to
    // 3.
    while (low < high) {
        const Value* middle = low + (high - low) / 2;
        const auto middleKey = reinterpret_cast<std::uintptr_t>(middle->name);
        if (middleKey == key) {
            return ValueRef{middle, object.strings};
        }
        if (middleKey < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return ValueRef{nullptr, object.strings};
}

zund::Result findMember(ValueRef object, const char* name, ValueRef* member) {
    // Checked here so that a non-object gives kResultWrongType; lookupMemberByHash alone would
    // only answer with a null value.
    if (!isType(object, ValueType::Object)) {
        return kResultWrongType;
    }
    const ValueRef found = lookupMemberByHash(object, name);
    if (found.isNull()) {
        return kResultMissing;
    }
    *member = found;
    return 0;
}

zund::Result getMemberOfType(ValueRef object, const char* name, ValueType type, ValueRef* member) {
    ValueRef found;
    if (const zund::Result result = findMember(object, name, &found); result != 0) {
        return result;
    }
    // A present member of another type gives kResultWrongType, never kResultMissing.
    if (found.value->type() != type) {
        return kResultWrongType;
    }
    *member = found;
    return 0;
}

static zund::Result getMemberContainer(ValueRef object, const char* name, ValueType type, ValueRef* member,
                                       std::uint32_t* count) {
    ValueRef found;
    if (const zund::Result result = getMemberOfType(object, name, type, &found); result != 0) {
        return result;
    }
    // Both outputs are optional, so a caller can test a member's presence and type, or fetch only
    // its count.
    if (member != nullptr) {
        *member = found;
    }
    if (count != nullptr) {
        *count = found.value->payload.children.count;
    }
    return 0;
}

zund::Result getMemberObject(ValueRef object, const char* name, ValueRef* member, std::uint32_t* count) {
    return getMemberContainer(object, name, ValueType::Object, member, count);
}

zund::Result getMemberArray(ValueRef object, const char* name, ValueRef* member, std::uint32_t* count) {
    return getMemberContainer(object, name, ValueType::Array, member, count);
}

zund::Result getMemberString(ValueRef object, const char* name, const char** text, std::uint32_t* length) {
    ValueRef found;
    if (const zund::Result result = getMemberOfType(object, name, ValueType::String, &found); result != 0) {
        return result;
    }
    *text = found.value->payload.string.text;
    if (length != nullptr) {
        *length = found.value->payload.string.length;
    }
    return 0;
}

zund::Result getMemberStdString(ValueRef object, const char* name, String* text) {
    const char* found;
    std::uint32_t length;
    if (const zund::Result result = getMemberString(object, name, &found, &length); result != 0) {
        return result;
    }
    // Uses the stored length rather than scanning for the terminator.
    text->assign(found, length);
    return 0;
}

zund::Result getMemberFloat(ValueRef object, const char* name, float* number) {
    ValueRef found;
    if (const zund::Result result = findMember(object, name, &found); result != 0) {
        return result;
    }
    // findMember only proves presence; getFloat reports a member of another type as
    // kResultWrongType.
    return getFloat(found, number);
}

zund::Result getMemberInt(ValueRef object, const char* name, std::int32_t* number) {
    ValueRef found;
    if (const zund::Result result = findMember(object, name, &found); result != 0) {
        return result;
    }
    return getInt(found, number);
}

zund::Result getMemberUnsignedStrict(ValueRef object, const char* name, std::uint32_t* number) {
    ValueRef found;
    // Negatives, fractions and values above 4294967295 all give kResultWrongType, the same code as
    // a non-number; 7.0 gives 7.
    if (const zund::Result result = getMemberOfType(object, name, ValueType::Number, &found); result != 0) {
        return result;
    }
    double integral;
    if (!toIntegral(found.value->payload.number, 0.0, 4294967295.0, &integral)) {
        return kResultWrongType;
    }
    *number = static_cast<std::uint32_t>(integral);
    return 0;
}

zund::Result getMemberBool(ValueRef object, const char* name, bool* flag) {
    ValueRef found;
    if (const zund::Result result = findMember(object, name, &found); result != 0) {
        return result;
    }
    return getBool(found, flag);
}

zund::Result getMemberFloats(ValueRef object, const char* name, std::uint32_t n, float* numbers) {
    ValueRef found;
    if (const zund::Result result = findMember(object, name, &found); result != 0) {
        return result;
    }
    // The member must be an array; getArrayFloats does the type and count checks.
    return getArrayFloats(found, n, numbers);
}

zund::Result getArraySize(ValueRef array, std::uint32_t* count) {
    // Objects are refused here, even though getArrayElement indexes their members.
    if (!isType(array, ValueType::Array)) {
        return kResultWrongType;
    }
    *count = array.value->payload.children.count;
    return 0;
}

// For an object the position follows the sorted member order, which is the order of each name's
// first appearance anywhere in the text: in [{"b":1,"a":2},{"a":3,"b":4}] index 0 of the second
// object is b.
zund::Result getArrayElement(ValueRef container, std::uint32_t index, ValueRef* element) {
    if (!isContainer(container)) {
        return kResultWrongType;
    }
    if (index >= container.value->payload.children.count) {
        return kResultMissing;
    }
    *element = child(container, index);
    return 0;
}

zund::Result getArrayElementOfType(ValueRef container, std::uint32_t index, ValueType type, ValueRef* element) {
    ValueRef found;
    if (const zund::Result result = getArrayElement(container, index, &found); result != 0) {
        return result;
    }
    if (found.value->type() != type) {
        return kResultWrongType;
    }
    *element = found;
    return 0;
}

zund::Result getArrayElementFloat(ValueRef container, std::uint32_t index, float* number) {
    ValueRef found;
    if (const zund::Result result = getArrayElement(container, index, &found); result != 0) {
        return result;
    }
    return getFloat(found, number);
}

zund::Result getArrayElementString(ValueRef container, std::uint32_t index, const char** text) {
    ValueRef found;
    if (const zund::Result result = getArrayElementOfType(container, index, ValueType::String, &found);
        result != 0) {
        return result;
    }
    *text = found.value->payload.string.text;
    return 0;
}

zund::Result getArrayFloats(ValueRef array, std::uint32_t n, float* numbers) {
    if (!isType(array, ValueType::Array)) {
        return kResultWrongType;
    }
    // An n of 0 succeeds before the count is read, even for an empty array. An empty array with n
    // above 0 gives kResultWrongType, whereas getArrayInts gives kResultMissing there.
    if (n == 0) {
        return 0;
    }
    const std::uint32_t count = array.value->payload.children.count;
    if (count == 0) {
        return kResultWrongType;
    }
    if (n > count) {
        return kResultMissing;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        if (const zund::Result result = getFloat(child(array, i), &numbers[i]); result != 0) {
            return result;
        }
    }
    return 0;
}

zund::Result getArrayInts(ValueRef array, std::uint32_t n, std::int32_t* numbers) {
    if (!isType(array, ValueType::Array)) {
        return kResultWrongType;
    }
    // No special case for an n of 0: the loop then writes nothing and the call succeeds.
    if (n > array.value->payload.children.count) {
        return kResultMissing;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        if (const zund::Result result = getInt(child(array, i), &numbers[i]); result != 0) {
            return result;
        }
    }
    return 0;
}

zund::Result getFloat(ValueRef value, float* number) {
    if (!isType(value, ValueType::Number)) {
        return kResultWrongType;
    }
    *number = static_cast<float>(value.value->payload.number);
    return 0;
}

zund::Result getInt(ValueRef value, std::int32_t* number) {
    if (!isType(value, ValueType::Number)) {
        return kResultWrongType;
    }
    double integral;
    // A number outside the int32 range or with a fraction, such as 1.5, gives kResultWrongType,
    // the same code as a non-number.
    if (!toIntegral(value.value->payload.number, -2147483648.0, 2147483647.0, &integral)) {
        return kResultWrongType;
    }
    *number = static_cast<std::int32_t>(integral);
    return 0;
}

zund::Result getBool(ValueRef value, bool* flag) {
    if (!isType(value, ValueType::Bool)) {
        return kResultWrongType;
    }
    *flag = value.value->payload.boolean;
    return 0;
}

} // namespace dwen::json
