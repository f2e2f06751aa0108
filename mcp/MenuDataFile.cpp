/*
 * Builds the Lua text of the menu data file from the context. escapeLuaString makes every quoted
 * value read back byte for byte, and titleListKey uses isLuaName to decide between a bare key and
 * a bracketed one. menuDataText then joins the titles, files, focus, return code, shutdown reason,
 * timer, previous command and, unless singleChild is set, the menu's descriptors. The output
 * depends only on its inputs.
 */
#include "mcp/MenuDataFile.h"

#include <array>
#include <cstdio>

#include "mcp/Mcp.h"

namespace zund::tamsel {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

} // namespace

std::string escapeLuaString(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // An apostrophe would end the quoted string and a backslash would start an escape; control
        // bytes and DEL are escaped so that each value stays on one line.
        if (byte != '\\' && byte != '\'' && byte >= 0x20 && byte != 0x7F) {
            escaped += char(byte);
            continue;
        }
        // Lua reads up to three digits after a backslash: pad when a digit follows.
        const bool digitFollows = i + 1 < text.size() && isDigit(text[i + 1]);
        // For example, byte 10 followed by '5' becomes \010 then 5, which reads back as byte 10
        // and '5'; unpadded it would be \105, which reads as 'i'. The buffer holds at most \255
        // and its terminator.
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, digitFollows ? "\\%03u" : "\\%u", unsigned(byte));
        escaped += buffer;
    }
    return escaped;
}

bool isLuaName(std::string_view text) {
    static constexpr std::array<std::string_view, 22> kReserved = {
        "and", "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "goto", "if",
        "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",    "until", "while"};
    // The first character is checked separately so that an id such as "9abc" fails even though the
    // loop accepts digits.
    if (text.empty() || !isNameStart(text.front())) return false;
    for (char c : text) {
        if (!isNameStart(c) && !isDigit(c)) return false;
    }
    for (std::string_view word : kReserved) {
        if (text == word) return false;
    }
    return true;
}

std::string titleListKey(const std::string& titleId) {
    // For example, "my-game" becomes my_game written bare, while "1942" and "end" become ['1942']
    // and ['end'].
    std::string key = titleId;
    for (char& c : key) {
        if (c == '-') c = '_';
    }
    if (isLuaName(key)) return key;
    return "['" + escapeLuaString(key) + "']";
}

std::string menuDataText(const Mcp& mcp, const process::TransitionEvents& menuEvents) {
    std::string text = "titles_list = {\n";
    // Listing order rather than the map's, so that the file is the same for the same games folder.
    for (const std::string& id : mcp.titleIds) {
        const auto entry = mcp.titleEntries.find(id);
        // Ids without an entry text are left out of the table.
        if (entry == mcp.titleEntries.end()) continue;
        // The entry text goes in unescaped, so it must already be valid Lua field text.
        text += "  " + titleListKey(id) + " = {" + entry->second + "},\n";
    }
    text += "}\n";
    const Settings& settings = mcp.settings;
    text += "MCP_SHARED_FILE = '" + escapeLuaString(settings.commandFile) + "'\n";
    text += "LANGUAGE_FILE = '" + escapeLuaString(settings.userLangFile) + "'\n";
    text += "FOCUS_TITLE = '" + escapeLuaString(mcp.title_id) + "'\n";
    text += "TITLE_RETURN_CODE=" + std::to_string(mcp.returnCode) + "\n";
    text += "\n";
    text += "LAST_SHUTDOWN_REASON='" + escapeLuaString(mcp.lastShutdownReason) + "'\n";
    text += "AUTO_SHUTDOWN_TIMER=" + std::to_string(mcp.autoShutdownDelay) + "\n";
    text += "PREVIOUS_COMMAND='" + escapeLuaString(mcp.command) + "'\n";
    // With singleChild the events passed in are unused, so the three descriptor globals are left
    // out and the menu reads them as nil.
    if (!settings.singleChild) {
        text += "WAIT_TRANSITION_FD=" + std::to_string(menuEvents.wait) + "\n";
        text += "START_TRANSITION_FD=" + std::to_string(menuEvents.start) + "\n";
        text += "FINISH_TRANSITION_FD=" + std::to_string(menuEvents.finish) + "\n";
    }
    return text;
}


} // namespace zund::tamsel
