#pragma once
// A locale name of the form language_TERRITORY.codeset@modifier, split into its four parts.
#include <string>
#include <string_view>

namespace zund::tamsel {

struct Locale {
    std::string language;
    std::string territory;
    std::string codeset;
    std::string modifier;

    // Takes the text unchanged: no trimming, so a carriage return ends up in the last part found.
    static Locale parse(std::string_view text);

    bool operator==(const Locale&) const = default;
};

} // namespace zund::tamsel
