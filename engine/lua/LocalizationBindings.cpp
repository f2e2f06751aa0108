// The "Localization" table: the current locale, the (unimplemented) user locale, string reloading and
// text lookup, as closures over the localization service.
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ScriptApi.h"
#include "engine/resources/localization/Localization.h"

namespace dwen::lua {

namespace {

// The argument count is checked before the upvalue is read. luaL_error does not return, so callers
// never receive a null pointer.
Localization* service(lua_State* state, int argumentCount) {
    checkArgumentCount(state, argumentCount);
    auto* localization = static_cast<Localization*>(getUpvalueUserdata(state));
    if (localization == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    return localization;
}

// Three results, in order: language, country and region.
int pushLocale(lua_State* state, const Locale& locale) {
    lua_pushlstring(state, locale.language.data(), locale.language.size());
    lua_pushlstring(state, locale.country.data(), locale.country.size());
    lua_pushinteger(state, locale.region);
    return 3;
}

} // namespace

void registerLocalizationModule(lua_State* state) {
    const LuaValue table = getOrCreateClass(state, "Localization");
    const LuaValue localization =
        g_localization != nullptr ? LuaValue::fromLightUserdata(g_localization) : LuaValue();
    table.setField("getLocale", LuaValue::fromClosure(state, lua_Localization_getLocale, localization));
    table.setField("setLocale", LuaValue::fromClosure(state, lua_Localization_setLocale, localization));
    table.setField("getUserLocale", LuaValue::fromClosure(state, lua_Localization_getUserLocale, localization));
    table.setField("useUserLocale", LuaValue::fromClosure(state, lua_Localization_useUserLocale, localization));
    table.setField("reloadStrings", LuaValue::fromClosure(state, lua_Localization_reloadStrings, localization));
    table.setField("getText", LuaValue::fromClosure(state, lua_Localization_getText, localization));
}

} // namespace dwen::lua

extern "C" int lua_Localization_getLocale(lua_State* state) {
    return dwen::lua::pushLocale(state, dwen::lua::service(state, 0)->locale());
}

// Language and country must be text (numbers in their text form); a region that is not a number is 0.
extern "C" int lua_Localization_setLocale(lua_State* state) {
    dwen::Localization* localization = dwen::lua::service(state, 3);
    dwen::Locale locale;
    locale.language = dwen::lua::toString(state, 1);
    locale.country = dwen::lua::toString(state, 2);
    locale.region = static_cast<std::int32_t>(lua_tointeger(state, 3));
    localization->setLocale(locale);
    return 0;
}

extern "C" int lua_Localization_getUserLocale(lua_State* state) {
    return dwen::lua::pushLocale(state, dwen::lua::service(state, 0)->getUserLocale());
}

extern "C" int lua_Localization_useUserLocale(lua_State* state) {
    dwen::Localization* localization = dwen::lua::service(state, 0);
    // Applies the user locale through the same setLocale path that scripts use.
    localization->setLocale(localization->getUserLocale());
    return 0;
}

extern "C" int lua_Localization_reloadStrings(lua_State* state) {
    dwen::Localization* localization = dwen::lua::service(state, 0);
    // The strings are cleared before reloading. The result is cast to unsigned 32-bit, so it
    // reaches Lua as a number from 0 to 4294967295.
    localization->clear();
    lua_pushnumber(state, static_cast<double>(static_cast<std::uint32_t>(localization->reloadStrings())));
    return 1;
}

extern "C" int lua_Localization_getText(lua_State* state) {
    dwen::Localization* localization = dwen::lua::service(state, 1);
    std::size_t length = 0;
    const char* id = luaL_checklstring(state, 1, &length);
    // The id is copied by length, but getText receives it as a C string, so it ends at the first
    // zero byte. lua_pushstring pushes nil if getText returns null.
    const std::string text(id, length);
    lua_pushstring(state, localization->getText(text.c_str()));
    return 1;
}
