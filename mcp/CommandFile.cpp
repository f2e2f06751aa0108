/*
 * Turns a key=value command file into settings of the Mcp object. parse builds a key map from the
 * text, and readCommand clears every command field, reads the command key, and copies only the
 * keys listed for that command through member pointers. It then checks the required combination of
 * fields. Only accepted commands write the state file; anything else yields Unusable (0).
 */
#include "mcp/CommandFile.h"

#include <fstream>
#include <iterator>

#include "mcp/Mcp.h"
#include "mcp/StateFile.h"

namespace zund::tamsel {
namespace {

bool isWhiteSpace(char c) {
    // The same set as std::isspace in the C locale, with no dependence on the locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// These values are what readCommand returns as an int32_t.
enum CommandResult : int32_t {
    Unusable = 0,
    ResumeGameCommand = 8,
    StartGameCommand = 9,
    SuperPlayCommand = 10,
    FactoryResetCommand = 11,
    TestMenuCommand = 12,
};

// The start-game condition: a plain save point, or rollback recording.
bool startGameValid(const Mcp& mcp) {
    // For example, rollback_mode "replay" with both paths set is neither plain nor rollback here,
    // so the start is rejected.
    if (mcp.sram_filename.empty() || mcp.save_time_filename.empty()) return false;
    const bool plain = !mcp.save_suspendpoint_filename.empty() && mcp.rollback_mode.empty() &&
                       mcp.save_rollbackdata_path.empty();
    const bool rollback = mcp.rollback_mode == "record" && !mcp.save_rollbackdata_path.empty();
    return plain || rollback;
}

bool resumeGameValid(const Mcp& mcp) {
    if (mcp.sram_filename.empty() || mcp.load_time_filename.empty() || mcp.save_time_filename.empty())
        return false;
    const bool plain = !mcp.load_suspendpoint_filename.empty() && !mcp.save_suspendpoint_filename.empty() &&
                       mcp.rollback_mode.empty() && mcp.save_rollbackdata_path.empty() &&
                       mcp.load_rollbackdata_path.empty();
    // Unlike start-game, resume also accepts "replay", and it needs both the load and the save
    // rollback paths.
    const bool rollback = (mcp.rollback_mode == "record" || mcp.rollback_mode == "replay") &&
                          !mcp.save_rollbackdata_path.empty() && !mcp.load_rollbackdata_path.empty();
    return plain || rollback;
}

struct CommandKey {
    const char* key;
    // A member pointer lets one loop fill a different Mcp field for each key.
    std::string Mcp::*field;
};

// The keys each command takes besides title_id and display_mode.
constexpr CommandKey kStartGameKeys[] = {
    {"save_suspendpoint_filename", &Mcp::save_suspendpoint_filename},
    {"save_time_filename", &Mcp::save_time_filename},
    {"sram_filename", &Mcp::sram_filename},
    {"decorative_filename", &Mcp::decorative_filename},
    {"rollback_mode", &Mcp::rollback_mode},
    {"save_rollbackdata_path", &Mcp::save_rollbackdata_path},
    {"screenshot_filename", &Mcp::screenshot_filename},
    {"raw_options", &Mcp::raw_options},
};

constexpr CommandKey kResumeGameKeys[] = {
    {"load_suspendpoint_filename", &Mcp::load_suspendpoint_filename},
    {"save_suspendpoint_filename", &Mcp::save_suspendpoint_filename},
    {"load_time_filename", &Mcp::load_time_filename},
    {"save_time_filename", &Mcp::save_time_filename},
    {"sram_filename", &Mcp::sram_filename},
    {"decorative_filename", &Mcp::decorative_filename},
    {"rollback_mode", &Mcp::rollback_mode},
    {"load_rollbackdata_path", &Mcp::load_rollbackdata_path},
    {"save_rollbackdata_path", &Mcp::save_rollbackdata_path},
    {"screenshot_filename", &Mcp::screenshot_filename},
    {"raw_options", &Mcp::raw_options},
};

constexpr CommandKey kSuperPlayKeys[] = {
    {"load_suspendpoint_filename", &Mcp::load_suspendpoint_filename},
    {"keyinput_filename", &Mcp::keyinput_filename},
    {"decorative_filename", &Mcp::decorative_filename},
    {"raw_options", &Mcp::raw_options},
};

template <size_t N>
void readKeys(Mcp& mcp, const CommandFile& file, const CommandKey (&keys)[N]) {
    readTitleKeys(mcp, file);
    for (const CommandKey& key : keys)
        mcp.*key.field = file[key.key];
}

int32_t accept(Mcp& mcp, int32_t result) {
    // Rejected commands return before this, so they leave the state file untouched.
    writeStateFile(mcp);
    return result;
}

} // namespace

std::string trim(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

CommandFile CommandFile::parse(std::string_view text) {
    CommandFile file;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline has end == npos; substr takes the rest, and the whole view
        // is consumed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const size_t equals = line.find('=');
        // Only the first '=' splits a line: "a=b=c" gives key "a" and value "b=c".
        if (equals == std::string_view::npos) continue;
        std::string value = trim(line.substr(equals + 1));
        // Empty values are skipped, so "key=" cannot erase an earlier value; among non-empty
        // duplicates the later one wins.
        if (value.empty()) continue;
        // Trimming also removes a '\r' left by CRLF line endings.
        file.values_[trim(line.substr(0, equals))] = std::move(value);
    }
    return file;
}

CommandFile CommandFile::read(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    // An unreadable file gives an empty map, so command is empty and readCommand returns Unusable.
    if (!stream) return {};
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return parse(text);
}

const std::string& CommandFile::operator[](const char* key) const {
    // A static empty string keeps the returned reference valid for missing keys.
    static const std::string empty;
    const auto found = values_.find(std::string_view(key));
    return found == values_.end() ? empty : found->second;
}

void readTitleKeys(Mcp& mcp, const CommandFile& file) {
    mcp.title_id = file["title_id"];
    mcp.display_mode = file["display_mode"];
}

int32_t readCommand(Mcp& mcp) {
    mcp.errorImage = mcp.settings.errorUnknown;
    if (!mcp.checkSettings()) {
        // A failed settings check returns before the command file is read.
        mcp.errorImage = mcp.settings.errorStartupFailed;
        return Unusable;
    }
    mcp.command.clear();
    const CommandFile file = CommandFile::read(mcp.settings.commandFile);
    mcp.command = file["command"];
    // Every field is cleared, so a value from an earlier command cannot carry over into one that
    // does not take that key.
    for (std::string* field :
         {&mcp.title_id, &mcp.display_mode, &mcp.raw_options, &mcp.save_suspendpoint_filename,
          &mcp.load_suspendpoint_filename, &mcp.sram_filename, &mcp.keyinput_filename, &mcp.load_time_filename,
          &mcp.save_time_filename, &mcp.screenshot_filename, &mcp.rollback_mode, &mcp.load_rollbackdata_path,
          &mcp.save_rollbackdata_path, &mcp.decorative_filename})
        field->clear();
    mcp.returnCode = 0;

    const std::string& command = mcp.command;
    if (command == "start-game") {
        readKeys(mcp, file, kStartGameKeys);
        return startGameValid(mcp) ? accept(mcp, StartGameCommand) : Unusable;
    }
    if (command == "resume-game") {
        readKeys(mcp, file, kResumeGameKeys);
        return resumeGameValid(mcp) ? accept(mcp, ResumeGameCommand) : Unusable;
    }
    if (command == "super-play") {
        readKeys(mcp, file, kSuperPlayKeys);
        // super-play needs only a load suspend point and a key input file.
        const bool valid = !mcp.load_suspendpoint_filename.empty() && !mcp.keyinput_filename.empty();
        return valid ? accept(mcp, SuperPlayCommand) : Unusable;
    }
    // These two commands take no keys and are accepted unconditionally, with title_id and
    // display_mode left empty.
    if (command == "factory-reset") return accept(mcp, FactoryResetCommand);
    if (command == "start-production-diagmenu") return accept(mcp, TestMenuCommand);
    return Unusable;
}

} // namespace zund::tamsel
