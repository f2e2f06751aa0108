/*
 * Turns one title's desktop entry into comma-terminated "name=value," fields of a Lua table, each
 * read from a "Group.Key" with a default. String values are escaped with escapeLuaString and
 * wrapped in single quotes. Numeric values must pass isDecimalInteger or take their default. The
 * media lists hold paths under the title's directory in gamesFolder.
 */
#include "mcp/EntryText.h"

#include "mcp/MenuDataFile.h"

namespace zund::tamsel {
namespace {

// The value of key, or fallback when it is absent or empty.
std::string valueOr(const DesktopFile& entry, const std::string& key, std::string_view fallback) {
    const std::string& value = entry.get(key);
    // Unlike integerOr, a value that is present but empty also takes the fallback, e.g. an empty
    // ReleaseDate gives '1970/01/01'.
    return value.empty() ? std::string(fallback) : value;
}

std::string integerOr(const DesktopFile& entry, const std::string& key, std::string_view fallback) {
    const std::string& value = entry.get(key);
    // Any non-integer, e.g. "2.5" or " 3", gives the fallback, so no unchecked number reaches the
    // Lua text.
    return isDecimalInteger(value) ? value : std::string(fallback);
}

std::string quoted(std::string_view value) {
    return "'" + escapeLuaString(value) + "'";
}

std::string mediaList(const std::string& directory, std::string_view folder, const std::vector<std::string>& names) {
    std::string list = "{";
    for (const std::string& name : names) {
        std::string path = directory;
        path += folder;
        path += name;
        list += quoted(path) + ",";
    }
    // Each element, the last included, is followed by a comma, which Lua table syntax accepts. No
    // names give "{}".
    return list + "}";
}

} // namespace

bool isDecimalInteger(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    // Up to 18 digits stay below 2^63, so Lua reads the number as a plain integer. "-" alone or 19
    // digits return false.
    if (text.empty() || text.size() > 18) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string buildEntryText(const std::string& gamesFolder, const std::string& titleId, const DesktopFile& entry,
                           const TitleMedia& media) {
    const std::string directory = gamesFolder + "/" + titleId;
    std::string messageKey = titleId;
    // Dashes become underscores for the message key, e.g. title "AB-12" gives title='MSG_AB_12'.
    for (char& c : messageKey) {
        if (c == '-') c = '_';
    }
    std::string demoTime = entry.get("X-TAMSEL Game.MyPlayDemoTime");
    // The word nil is passed through unquoted so that Lua reads nil. Any other non-integer demo
    // time, the empty string included, also becomes nil.
    if (demoTime != "nil" && !isDecimalInteger(demoTime)) demoTime = "nil";

    std::string text;
    text += "game_code=" + quoted(titleId) + ",";
    text += "title=" + quoted("MSG_" + messageKey) + ",";
    text += "players=" + integerOr(entry, "X-TAMSEL Game.Players", "1") + ",";
    text += "simultaneous=" + integerOr(entry, "X-TAMSEL Game.Simultaneous", "0") + ",";
    text += "myplay_demo_time=" + demoTime + ",";
    text += "test_id=" + integerOr(entry, "X-TAMSEL Game.TestID", "0") + ",";
    // Unchecked strings are quoted even when absent, giving ''.
    text += "test_status=" + quoted(entry.get("X-TAMSEL Game.Status")) + ",";
    text += "release_date=" + quoted(valueOr(entry, "X-TAMSEL Game.ReleaseDate", "1970/01/01")) + ",";
    text += "save_count=" + integerOr(entry, "X-TAMSEL Game.SaveCount", "1") + ",";
    text += "raw_title=" + quoted(entry.get("Desktop Entry.Name")) + ",";
    text += "sort_raw_title=" + quoted(entry.get("X-TAMSEL Game.SortRawTitle")) + ",";
    text += "sort_raw_publisher=" + quoted(entry.get("X-TAMSEL Game.SortRawPublisher")) + ",";
    text += "copyright=" + quoted(valueOr(entry, "X-TAMSEL Game.Copyright", kDefaultCopyright)) + ",";
    text += "thumbnail=" + quoted(entry.get("Desktop Entry.Icon")) + ",";
    text += "pixel_images=" + mediaList(directory, "/pixelart/", media.pixelArt) + ",";
    text += "autoplay=" + mediaList(directory, "/autoplay/", media.autoplay) + ",";
    text += "superplay=" + mediaList(directory, "/superplay/", media.superplay) + ",";
    return text;
}

} // namespace zund::tamsel
