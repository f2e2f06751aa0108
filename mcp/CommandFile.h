#pragma once
// The command file: how the menu tells tamsel-mcp what to do next.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zund::tamsel {

class Mcp;

// The C locale's white space removed from both ends.
std::string trim(std::string_view text);

// Lines of "key = value"; the key and value are trimmed, further "=" belong to the value, lines without
// "=" or without a value are ignored and the last occurrence of a key wins.
class CommandFile {
public:
    static CommandFile parse(std::string_view text);
    // A file that cannot be read gives an empty map.
    static CommandFile read(const std::string& path);

    // The value of key, or a shared empty string.
    const std::string& operator[](const char* key) const;
    const std::map<std::string, std::string, std::less<>>& values() const { return values_; }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// Copies title_id and display_mode into the context.
void readTitleKeys(Mcp& mcp, const CommandFile& file);

// Reads the command file into the context's command fields. 8 resume-game, 9 start-game, 10 super-play,
// 11 factory-reset, 12 start-production-diagmenu, 0 for an unknown command, a command without the
// values it needs, or unusable language settings. Writes the state file before every non-zero result.
int32_t readCommand(Mcp& mcp);

} // namespace zund::tamsel
