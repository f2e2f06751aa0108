#pragma once

#include "base/Allocator.h"
#include "base/Result.h"
#include "engine/scene/Containers.h"

#include <cstddef>
#include <cstdint>

namespace dwen::json {

inline constexpr zund::Result kResultParseFailed = 0x8064000c;
inline constexpr zund::Result kResultMissing = 0x8064000d;
inline constexpr zund::Result kResultWrongType = 0x8064000e;

// The numbering is part of the interface: callers pass these numbers to the typed accessors.
enum class ValueType : std::uint32_t {
    Null = 0,
    Bool = 1,
    Number = 2,
    String = 3,
    Array = 4,
    Object = 5,
};

struct Value {
    // Type code in the low 3 bits, byte length of the member name in the upper 29.
    std::uint32_t typeAndNameLength;
    // The interned member name; null for array elements and the root.
    const char* name;
    union Payload {
        bool boolean;
        double number;
        struct {
            std::uint32_t length;
            const char* text;
        } string;
        struct {
            std::uint32_t count;
            Value* first;
        } children;
    } payload;

    ValueType type() const { return static_cast<ValueType>(typeAndNameLength & 7u); }
    std::uint32_t nameLength() const { return typeAndNameLength >> 3; }
    bool isContainer() const { return type() == ValueType::Array || type() == ValueType::Object; }
};

// Open-addressing table of the member names of one document; the slots follow the header in one block.
struct StringTable {
    struct Slot {
        std::uint32_t hash;
        std::uint32_t length;
        const char* name; // null: free
    };

    std::uint32_t count;
    std::uint32_t capacity; // a power of two

    Slot* slots() { return reinterpret_cast<Slot*>(this + 1); }
    const Slot* slots() const { return reinterpret_cast<const Slot*>(this + 1); }

    // The interned copy of the name, or null when no member of the document has it.
    const char* find(const char* name, std::uint32_t length, std::uint32_t hash) const;
};

// A value together with the name table its member look-ups need; a null value means "no value".
struct ValueRef {
    const Value* value = nullptr;
    const StringTable* strings = nullptr;

    bool isNull() const { return value == nullptr; }
};

// Jenkins' one-at-a-time hash over the bytes taken as unsigned; the empty name hashes to 0.
std::uint32_t hashKey(const char* bytes, std::size_t length);

// One parsed text: the text copy (strings decoded in place), the value array (root first, the direct
// children of every container side by side) and the member-name table. Parsing runs in one pass without
// recursion, so nesting depth is bounded by memory only.
class Document {
public:
    Document() = default;
    ~Document() { release(); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // True on success. On failure the document is left empty, nothing stays allocated, and one of the
    // fixed messages is stored through error when it is not null. A document already holding a parse
    // releases it first.
    bool parse(const char* text, std::size_t length, const char** error);
    // Frees the three blocks; harmless on an empty document.
    void release();

    bool isEmpty() const { return values_ == nullptr; }
    ValueRef root() const { return ValueRef{values_, strings_}; }
    std::uint32_t valueCount() const { return valueCount_; }

private:
    char* text_ = nullptr;
    Value* values_ = nullptr;
    StringTable* strings_ = nullptr;
    // The blocks go back to the allocator that gave them, even if the global allocator changes meanwhile.
    zund::Allocator* allocator_ = nullptr;
    std::uint32_t valueCount_ = 0;
};

// Accessors: 0 on success, kResultMissing for an absent member or element, kResultWrongType for a null
// reference where a container is needed, another type, or a number that does not fit. Outputs are left
// untouched on failure, so callers preset their defaults.
ValueRef lookupMemberByHash(ValueRef object, const char* name);
zund::Result findMember(ValueRef object, const char* name, ValueRef* member);
zund::Result getMemberOfType(ValueRef object, const char* name, ValueType type, ValueRef* member);
zund::Result getMemberObject(ValueRef object, const char* name, ValueRef* member, std::uint32_t* count = nullptr);
zund::Result getMemberArray(ValueRef object, const char* name, ValueRef* member, std::uint32_t* count = nullptr);
zund::Result getMemberString(ValueRef object, const char* name, const char** text, std::uint32_t* length = nullptr);
zund::Result getMemberStdString(ValueRef object, const char* name, String* text);
zund::Result getMemberFloat(ValueRef object, const char* name, float* number);
zund::Result getMemberInt(ValueRef object, const char* name, std::int32_t* number);
zund::Result getMemberUnsignedStrict(ValueRef object, const char* name, std::uint32_t* number);
zund::Result getMemberBool(ValueRef object, const char* name, bool* flag);
zund::Result getMemberFloats(ValueRef object, const char* name, std::uint32_t n, float* numbers);

// Count of an array's elements; an object is refused.
zund::Result getArraySize(ValueRef array, std::uint32_t* count);
// Children of an array or object by position (an object's members in member order); an index at or
// beyond the count gives kResultMissing.
zund::Result getArrayElement(ValueRef container, std::uint32_t index, ValueRef* element);
zund::Result getArrayElementOfType(ValueRef container, std::uint32_t index, ValueType type, ValueRef* element);
zund::Result getArrayElementFloat(ValueRef container, std::uint32_t index, float* number);
zund::Result getArrayElementString(ValueRef container, std::uint32_t index, const char** text);
// The first n elements of an array; elements before a failing one stay written. n beyond the count gives
// kResultMissing.
zund::Result getArrayFloats(ValueRef array, std::uint32_t n, float* numbers);
zund::Result getArrayInts(ValueRef array, std::uint32_t n, std::int32_t* numbers);

zund::Result getFloat(ValueRef value, float* number);
zund::Result getInt(ValueRef value, std::int32_t* number);
zund::Result getBool(ValueRef value, bool* flag);

} // namespace dwen::json
