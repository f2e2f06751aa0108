#pragma once

#include "engine/lua/LuaValue.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/animation/PropertyValue.h"

namespace dwen {

class BaseScriptObject;

// Looks `method` up through the object's table; when it is a function, calls it as a method (the table,
// then the value) under the traceback handler, results and errors dropped.
void callScriptSetter(BaseScriptObject* object, const char* method, const LuaValue& value);

// Property-animation setters for script values: the field named `property` of the target's table is set
// (so "__newindex" applies), or the method of that name is called with the value. bool as a boolean, int
// and float as numbers (the field form goes through float), Identifier as its text, resource handles as a
// resource userdata holding one more reference; the vector types write nothing.
template <class T> void scriptPropertySetter(BaseScriptObject* target, const void* value, Identifier property);
template <class T> void scriptMethodSetter(BaseScriptObject* target, const void* value, Identifier property);

} // namespace dwen
