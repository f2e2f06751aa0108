/*
 * Loads localized text from JSON files into maps keyed by interned identifiers, and serves that
 * text by id. reloadStrings expands each path format with the locale's language, country and
 * region code, lowercases the result, and loads the first file that succeeds. If none does, it
 * falls back to a file directly under the root path. loadStringFile reads a required "strings"
 * object and the optional "modifiers" and "exploded_strings" objects, copying every value into
 * owned Strings. getText reads from the strings map, and createLocalization and
 * destroyLocalization create and destroy the single global instance.
 */
#include "engine/resources/localization/Localization.h"

#include "base/Log.h"
#include "engine/app/files/FileUtils.h"
#include "engine/resources/json/Json.h"
#include "engine/scene/JsonIdentifier.h"

#include <cstring>
#include <new>
#include <string_view>

namespace dwen {

namespace {

// Indexed by region value; parseRegionCode never matches entry 0, and both lookups fall back to
// it.
constexpr const char* kRegionCodes[kRegionCount] = {"", "JPN", "USA", "EUR", "AUS", "CHN", "KOR", "TWN"};
// Returned by getText for an unknown id, so callers never receive null.
constexpr const char* kNoText = "#NO_TEXT#";

// Replaces every occurrence left to right, continuing after the inserted text.
void replaceAll(String& text, std::string_view placeholder, std::string_view replacement) {
    std::size_t position = 0;
    while ((position = text.find(placeholder.data(), position, placeholder.size())) != String::npos) {
        text.replace(position, placeholder.size(), replacement.data(), replacement.size());
        // Skipping past the inserted text keeps a replacement that contains the placeholder from
        // being expanded again: "<X>" replaced with "a<X>" gives "a<X>", once.
        position += replacement.size();
    }
}

// Needs an object with string members groupName and name, plus an object params whose members must
// all be strings. It returns the first failure, which leaves the modifier partly filled.
zund::Result readModifier(json::ValueRef element, LocalizedModifier* modifier) {
    if (element.value == nullptr || element.value->type() != json::ValueType::Object) {
        return json::kResultWrongType;
    }
    if (zund::Result result = json::getMemberStdString(element, "groupName", &modifier->groupName); result != 0) {
        return result;
    }
    if (zund::Result result = json::getMemberStdString(element, "name", &modifier->name); result != 0) {
        return result;
    }
    json::ValueRef parameters;
    std::uint32_t count = 0;
    if (zund::Result result = json::getMemberObject(element, "params", &parameters, &count); result != 0) {
        return result;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        json::ValueRef parameter;
        if (zund::Result result = json::getArrayElementOfType(parameters, i, json::ValueType::String, &parameter);
            result != 0) {
            return result;
        }
        // Each parameter's member name becomes the key; if a name repeats, the later value
        // replaces the earlier one.
        modifier->parameters[String(parameter.value->name, parameter.value->nameLength())] =
            String(parameter.value->payload.string.text, parameter.value->payload.string.length);
    }
    return 0;
}

// A part of type "text" needs only value. Any other type is read as a variable, which needs both
// name and format.
zund::Result readPart(json::ValueRef element, ExplodedStringPart* part) {
    if (element.value == nullptr || element.value->type() != json::ValueType::Object) {
        return json::kResultWrongType;
    }
    String type;
    if (zund::Result result = json::getMemberStdString(element, "type", &type); result != 0) {
        return result;
    }
    if (type == "text") {
        part->kind = ExplodedStringPart::Literal;
        return json::getMemberStdString(element, "value", &part->text);
    }
    part->kind = ExplodedStringPart::Variable;
    if (zund::Result result = json::getMemberStdString(element, "name", &part->text); result != 0) {
        return result;
    }
    return json::getMemberStdString(element, "format", &part->format);
}

// Interns the member's name, not its value, using the stored name length.
Identifier memberIdentifier(json::ValueRef member) {
    return g_identifierTable->intern(std::string_view(member.value->name, member.value->nameLength()));
}

} // namespace

Localization* g_localization = nullptr;

// Compares against entries 1 and up, case-sensitively, so an unknown code or one in other letter
// case gives 0.
std::int32_t parseRegionCode(const char* code) {
    for (std::int32_t region = 1; region < kRegionCount; ++region) {
        if (std::strcmp(code, kRegionCodes[region]) == 0) {
            return region;
        }
    }
    return 0;
}

const char* regionCodeText(std::int32_t region) {
    // An out-of-range region gives the same text as region 0.
    return region >= 0 && region < kRegionCount ? kRegionCodes[region] : "";
}

// The pointer points into the stored String, so it stays valid only until that entry is
// overwritten or clear() runs.
const char* Localization::getText(const char* id) {
    const auto found = strings_.find(g_identifierTable->intern(id));
    return found == strings_.end() ? kNoText : found->second.c_str();
}

// Nothing is cleared first: entries from earlier loads stay unless the new file overwrites them.
zund::Result Localization::reloadStrings() {
    // Formats are tried in order, and the first one whose file loads wins.
    for (const String& format : pathFormats) {
        String directory = format;
        replaceAll(directory, "<LANGUAGE>", locale_.language);
        replaceAll(directory, "<COUNTRY>", locale_.country);
        replaceAll(directory, "<REGION>", regionCodeText(locale_.region));
        // A format that expands to nothing is skipped, so the path never gets an empty directory
        // part.
        if (directory.empty()) {
            continue;
        }
        // Also lowercases the substituted values, so "USA" becomes "usa" in the path. Only ASCII
        // letters change.
        for (char& c : directory) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        const String path = rootPath + "/" + directory + "/" + stringFilePath;
        // Any failure, not just a missing file, moves on to the next format.
        if (loadStringFile(path.c_str()) == 0) {
            return 0;
        }
    }
    // Fallback with no locale directory; its result is returned whatever it is.
    const String path = rootPath + "/" + stringFilePath;
    return loadStringFile(path.c_str());
}

zund::Result Localization::loadStringFile(const char* path) {
    // Checked first so that an absent file reports kResultNotFound.
    if (!FileUtils::fileExists(path)) {
        return zund::kResultNotFound;
    }
    Vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    if (zund::Result result = FileUtils::readWholeFile(path, bytes, &size); result != 0) {
        return result;
    }
    json::Document document;
    // No parse message is requested, so every syntax error becomes kResultParseFailed.
    if (!document.parse(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(size), nullptr)) {
        return json::kResultParseFailed;
    }
    const json::ValueRef root = document.root();

    json::ValueRef strings;
    std::uint32_t count = 0;
    // "strings" is required; if it is absent, the accessor's result is returned.
    if (zund::Result result = json::getMemberObject(root, "strings", &strings, &count); result != 0) {
        return result;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        json::ValueRef text;
        if (zund::Result result = json::getArrayElementOfType(strings, i, json::ValueType::String, &text);
            result != 0) {
            return result;
        }
        // The key is the member name, and the text is copied into an owned String before document
        // goes out of scope. A failure later in the file leaves the entries already stored.
        strings_[memberIdentifier(text)] = String(text.value->payload.string.text, text.value->payload.string.length);
    }

    json::ValueRef modifiers;
    zund::Result result = json::getMemberObject(root, "modifiers", &modifiers, &count);
    // "modifiers" is optional. Missing is accepted and leaves result nonzero, which ends the loop
    // below before count is used.
    if (result != 0 && result != json::kResultMissing) {
        return result;
    }
    for (std::uint32_t i = 0; result == 0 && i < count; ++i) {
        json::ValueRef list;
        std::uint32_t length = 0;
        if (zund::Result listResult = json::getArrayElementOfType(modifiers, i, json::ValueType::Array, &list);
            listResult != 0) {
            return listResult;
        }
        // The return values are ignored because list is already known to be an array and j stays
        // below its size.
        json::getArraySize(list, &length);
        // Sized up front and filled in place; the whole vector then replaces any earlier entry for
        // this name.
        Vector<LocalizedModifier> read(length);
        for (std::uint32_t j = 0; j < length; ++j) {
            json::ValueRef element;
            json::getArrayElement(list, j, &element);
            if (zund::Result modifierResult = readModifier(element, &read[j]); modifierResult != 0) {
                return modifierResult;
            }
        }
        modifiers_[memberIdentifier(list)] = std::move(read);
    }

    json::ValueRef exploded;
    // Optional in the same way as "modifiers": Missing skips the loop.
    result = json::getMemberObject(root, "exploded_strings", &exploded, &count);
    if (result != 0 && result != json::kResultMissing) {
        return result;
    }
    for (std::uint32_t i = 0; result == 0 && i < count; ++i) {
        json::ValueRef list;
        std::uint32_t length = 0;
        if (zund::Result listResult = json::getArrayElementOfType(exploded, i, json::ValueType::Array, &list);
            listResult != 0) {
            return listResult;
        }
        json::getArraySize(list, &length);
        // Parts add to what the entry already holds.
        Vector<ExplodedStringPart>& parts = explodedStrings_[memberIdentifier(list)];
        for (std::uint32_t j = 0; j < length; ++j) {
            json::ValueRef element;
            json::getArrayElement(list, j, &element);
            ExplodedStringPart part;
            // A bad part fails the load, but the parts already appended for this name stay.
            if (zund::Result partResult = readPart(element, &part); partResult != 0) {
                return partResult;
            }
            parts.push_back(std::move(part));
        }
    }
    return 0;
}

void Localization::clear() {
    strings_.clear();
    modifiers_.clear();
    explodedStrings_.clear();
}

Locale Localization::getUserLocale() {
    zund::Log("Unimplemented function: '%s'!\nFile: '%s'\nLine: %d\n", "getUserLocale",
              "dwenframework/localization/dwen_localization", 251);
    return Locale{};
}

void createLocalization() {
    // Does nothing when an instance already exists, so repeated calls keep the first one.
    if (g_localization == nullptr) {
        // The memory comes from GlobalStdAllocator and the object is built in it, so it must be
        // destroyed through destroyLocalization and not through delete.
        g_localization = ::new (GlobalStdAllocator<Localization>().allocate(1)) Localization();
    }
}

void destroyLocalization() {
    if (g_localization != nullptr) {
        // Runs the destructor, then frees the memory through the same allocator type that
        // createLocalization used; setting the pointer to null makes a second call do nothing.
        g_localization->~Localization();
        GlobalStdAllocator<Localization>().deallocate(g_localization, 1);
        g_localization = nullptr;
    }
}

} // namespace dwen
