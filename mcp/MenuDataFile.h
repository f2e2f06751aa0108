#pragma once
// The menu data file: a Lua script whose assignments become globals of the menu's scripts.
#include <string>
#include <string_view>

#include "mcp/TransitionEvents.h"

namespace zund::tamsel {

class Mcp;

// The body of a Lua string between apostrophes that reads back as exactly text: backslash, apostrophe,
// CR, LF and every other control byte become decimal escapes; other bytes, UTF-8 included, stay.
std::string escapeLuaString(std::string_view text);

// True when text can stand as a bare Lua table key: a letter or underscore, then letters, digits and
// underscores, and not a reserved word.
bool isLuaName(std::string_view text);

// The key of a title in titles_list: the id with every "-" replaced by "_", written bare when that is a
// Lua name and as ['...'] otherwise.
std::string titleListKey(const std::string& titleId);

// The whole file for the context's titles (in listing order), files, focus, return code, shutdown reason,
// timer, previous command and, unless singleChild is on, the menu's descriptors.
std::string menuDataText(const Mcp& mcp, const process::TransitionEvents& menuEvents);


} // namespace zund::tamsel
