#pragma once

#include "engine/resources/json/Json.h"
#include "engine/scene/Identifier.h"

namespace dwen::json {

// Interns a string value. Other types and a null value give 0x8064000e; the output keeps its preset.
zund::Result getIdentifier(ValueRef value, Identifier* identifier);
// The child at a position of an array or object, read as getIdentifier reads a value.
zund::Result getIdentifierAt(ValueRef container, std::uint32_t index, Identifier* identifier);
// A named member of an object, read as getIdentifier reads a value; 0x8064000d when it is missing.
zund::Result getIdentifierMember(ValueRef object, const char* name, Identifier* identifier);

} // namespace dwen::json
