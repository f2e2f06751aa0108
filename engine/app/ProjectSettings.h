#pragma once

#include <cstdint>
#include <string>

namespace dwen {

struct Locale {
    std::string language;
    std::string country;
    std::int32_t region = 0;
};

// What the application package starts from: the fields the program's own init fills.
struct ProjectSettings {
    std::int32_t platformCode = 0;
    Locale locale;
    std::string packageRoot;
    std::string resourcesRoot;
};

} // namespace dwen
