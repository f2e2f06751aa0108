/*
 * Splits a locale name of the form language_territory.codeset@modifier into its four parts. Every
 * part after the language is optional, but the parts are read only in this order.
 */
#include "mcp/Locale.h"

namespace zund::tamsel {

Locale Locale::parse(std::string_view text) {
    Locale locale;
    // For example, "de_DE.UTF-8@euro" gives "de", "DE", "UTF-8" and "euro", while "C" fills only
    // the language.
    size_t separator = text.find_first_of("_.@");
    locale.language = std::string(text.substr(0, separator));
    if (separator == std::string_view::npos) return locale;

    if (text[separator] == '_') {
        size_t end = text.find_first_of(".@", separator + 1);
        locale.territory = std::string(
            text.substr(separator + 1, end == std::string_view::npos ? end : end - separator - 1));
        if (end == std::string_view::npos) return locale;
        separator = end;
    }
    // separator now points at whichever of '.' or '@' ended the previous part. So "de@euro" skips
    // the territory and codeset and goes straight to the modifier.
    if (text[separator] == '.') {
        size_t end = text.find('@', separator + 1);
        locale.codeset = std::string(
            text.substr(separator + 1, end == std::string_view::npos ? end : end - separator - 1));
        if (end == std::string_view::npos) return locale;
        separator = end;
    }
    locale.modifier = std::string(text.substr(separator + 1));
    return locale;
}

} // namespace zund::tamsel
