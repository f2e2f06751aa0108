/*
 * Reads a desktop-entry file line by line through a Reader that remembers the current group and
 * collects a raw table keyed "Group.Key", with any "[locale]" suffix kept in the key. resolve then
 * builds the final table: each plain key takes its best localized variant for the locale. Within
 * the raw table the first definition of a key wins and later duplicates are dropped. If the first
 * header is not "Desktop Entry", reading stops and the raw table read so far is returned without
 * resolving.
 */
#include "mcp/DesktopFile.h"

#include <fstream>
#include <string_view>

namespace zund::tamsel {
namespace {

// A key is a run of these characters. Only a following "[...]", space or '=' makes the line a key
// line.
constexpr std::string_view kKeyCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-";
constexpr std::string_view kFirstGroup = "Desktop Entry";

enum class LineOutcome { Continue, StopReading };

struct Reader {
    DesktopFile::Table raw;
    std::string group;

    LineOutcome readLine(std::string_view line) {
        // Only leading spaces are skipped, not tabs. Blank lines, and lines whose first non-space
        // character is '#', are ignored.
        size_t first = line.find_first_not_of(' ');
        if (first == std::string_view::npos || line[first] == '#') return LineOutcome::Continue;
        if (line[first] == '[') return readHeader(line, first);
        readKey(line, first);
        return LineOutcome::Continue;
    }

    LineOutcome readHeader(std::string_view line, size_t open) {
        // The name ends at the first '[' or ']' after the opening bracket, so "[a[b]" gives "a". A
        // line with neither is ignored, and text after the closing bracket is not checked.
        size_t close = line.find_first_of("[]", open + 1);
        if (close == std::string_view::npos) return LineOutcome::Continue;
        std::string_view name = line.substr(open + 1, close - open - 1);
        // Only "Desktop Entry" may open a file; anything else ends reading with the raw table.
        if (group.empty() && name != kFirstGroup) return LineOutcome::StopReading;
        // Later headers, a repeated group included, only switch the group. Keys in a repeated
        // group still lose to their first definitions.
        group = std::string(name);
        return LineOutcome::Continue;
    }

    void readKey(std::string_view line, size_t start) {
        size_t end = line.find_first_not_of(kKeyCharacters, start);
        // A line holding only key characters, such as "Name", defines nothing. The same holds for
        // "Name[de" without ']' and for "Name[de]" with nothing after it.
        if (end == std::string_view::npos) return; // the key runs to the end of the line
        // The bracketed part stays in the key, e.g. "Name[de_DE]=x" under "Desktop Entry" is
        // stored as "Desktop Entry.Name[de_DE]" for resolve to find.
        if (line[end] == '[') {
            size_t close = line.find(']', end + 1);
            if (close == std::string_view::npos) return;
            end = close + 1;
            if (end == line.size()) return;
        }
        // This rejects e.g. "Name:x". Because a space is accepted, "Name x" without '=' is read as
        // well, giving "x".
        if (line[end] != ' ' && line[end] != '=') return;

        std::string key = group;
        key += '.';
        key.append(line.substr(start, end - start));
        if (raw.count(key) != 0) return; // the first definition wins

        // The value starts after every space and '=' that follows the key, so "Key = =a" gives
        // "a". Trailing spaces stay in the value.
        size_t valueStart = line.find_first_not_of(" =", end);
        std::string value =
            valueStart == std::string_view::npos ? std::string() : std::string(line.substr(valueStart));
        raw.emplace(std::move(key), std::move(value));
    }
};

// The localized variants of a key, most specific first; the plain key itself is the last resort.
DesktopFile::Table resolve(const DesktopFile::Table& raw, const Locale& locale) {
    // Each part carries its separator only when present. With an empty territory, codeset or
    // modifier, several suffixes become equal and are simply looked up again.
    const std::string territory = locale.territory.empty() ? std::string() : "_" + locale.territory;
    const std::string codeset = locale.codeset.empty() ? std::string() : "." + locale.codeset;
    const std::string modifier = locale.modifier.empty() ? std::string() : "@" + locale.modifier;
    const std::string& language = locale.language;
    const std::string suffixes[] = {
        language + territory + codeset + modifier,
        language + territory + codeset,
        language + territory + modifier,
        language + territory,
        language + codeset + modifier,
        language + codeset,
        language + modifier,
        language,
    };

    DesktopFile::Table result;
    for (const auto& [key, value] : raw) {
        // Bracketed raw keys serve only as sources for their plain key, so a localized key without
        // a plain counterpart is left out of the result.
        if (key.find('[') != std::string::npos) continue;
        const std::string* chosen = &value;
        // For de_DE.UTF-8 the order is de_DE.UTF-8, de_DE, de.UTF-8 and then de. "Name[de_DE]"
        // therefore beats "Name[de]", and "Name" is kept when neither exists.
        for (const std::string& suffix : suffixes) {
            auto localized = raw.find(key + "[" + suffix + "]");
            if (localized != raw.end()) {
                chosen = &localized->second;
                break;
            }
        }
        result.emplace(key, *chosen);
    }
    return result;
}

} // namespace

DesktopFile DesktopFile::load(const std::string& path, const Locale& locale) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return DesktopFile();

    Reader reader;
    std::string line;
    while (std::getline(file, line)) {
        // An early stop skips resolve, so the returned table still holds bracketed keys and no
        // localization is applied.
        if (reader.readLine(line) == LineOutcome::StopReading) return DesktopFile(std::move(reader.raw));
    }
    return DesktopFile(resolve(reader.raw, locale));
}

const std::string& DesktopFile::get(const std::string& key) const {
    // Absent keys return a reference to this function-local static, which lives for the whole
    // program.
    static const std::string empty;
    auto found = table_.find(key);
    return found == table_.end() ? empty : found->second;
}

} // namespace zund::tamsel
