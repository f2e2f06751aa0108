#pragma once

#include "base/Result.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"

#include <cstdint>

namespace dwen {

inline constexpr std::int32_t kRegionCount = 8;

struct Locale {
    String language;
    String country;
    std::int32_t region = 0;
};

// 0 for the empty text and anything unknown, 1-7 for the exact upper-case codes "JPN" .. "TWN".
std::int32_t parseRegionCode(const char* code);
// The code text of a region; empty for 0 and for values outside 0-7.
const char* regionCodeText(std::int32_t region);

struct LocalizedModifier {
    // True when the parameter exists and its text starts (after blanks) with a number, read in the "C"
    // locale; the rest of the text is ignored.
    bool getFloatParam(const char* name, float* value) const;
    bool getIntParam(const char* name, std::int32_t* value) const;

    String groupName;
    String name;
    Map<String, String> parameters;
};

struct ExplodedStringPart {
    enum Kind : std::int32_t { Literal = 0, Variable = 1 };

    std::int32_t kind = Literal;
    String text;   // the literal text, or the variable's name
    String format; // printf-style format of a variable's value; empty for literals
};

// The localized texts of the running application, loaded from one string file per locale.
class Localization {
public:
    // The text of a string id, or "#NO_TEXT#"; valid until the next clear or reload.
    const char* getText(const char* id);
    // Tries the path formats in order with the locale substituted, then the root itself.
    zund::Result reloadStrings();
    // Adds one string file's contents to the maps; what was added before a failure stays.
    zund::Result loadStringFile(const char* path);
    // Empties the three maps; settings and locale stay.
    void clear();
    // Not available on this system: logs so and gives the empty locale.
    Locale getUserLocale();

    const Locale& locale() const { return locale_; }
    void setLocale(const Locale& locale) { locale_ = locale; }

    String rootPath;
    Vector<String> pathFormats;
    String stringFilePath;
    std::int32_t virtualPlatformRegion = 0;

    const Map<Identifier, String>& strings() const { return strings_; }
    const Map<Identifier, Vector<LocalizedModifier>>& modifiers() const { return modifiers_; }
    const Map<Identifier, Vector<ExplodedStringPart>>& explodedStrings() const { return explodedStrings_; }

private:
    Locale locale_;
    Map<Identifier, String> strings_;
    Map<Identifier, Vector<LocalizedModifier>> modifiers_;
    Map<Identifier, Vector<ExplodedStringPart>> explodedStrings_;
};

// The process-wide object; made at framework start, destroyed at its shutdown.
extern Localization* g_localization;
void createLocalization();
void destroyLocalization();

} // namespace dwen
