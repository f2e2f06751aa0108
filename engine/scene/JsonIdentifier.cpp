/*
 * Reads JSON string values as interned identifiers, either directly or from an array position or a
 * named member; the positional and member readers return their lookup's failure code unchanged.
 */
#include "engine/scene/JsonIdentifier.h"

#include <string_view>

namespace dwen::json {

zund::Result getIdentifier(ValueRef value, Identifier* identifier) {
    if (value.value == nullptr || value.value->type() != ValueType::String) {
        return kResultWrongType;
    }
    *identifier = g_identifierTable->intern(
        std::string_view(value.value->payload.string.text, value.value->payload.string.length));
    return 0;
}

zund::Result getIdentifierAt(ValueRef container, std::uint32_t index, Identifier* identifier) {
    ValueRef element;
    if (const zund::Result result = getArrayElement(container, index, &element); result != 0) {
        return result;
    }
    return getIdentifier(element, identifier);
}

zund::Result getIdentifierMember(ValueRef object, const char* name, Identifier* identifier) {
    ValueRef member;
    if (const zund::Result result = findMember(object, name, &member); result != 0) {
        return result;
    }
    return getIdentifier(member, identifier);
}

} // namespace dwen::json
