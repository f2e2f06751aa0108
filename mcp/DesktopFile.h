#pragma once
// Reader of desktop-entry style files: a flat table from "Group.Key" to value, with localized keys
// resolved for one locale.
#include <string>
#include <unordered_map>

#include "mcp/Locale.h"

namespace zund::tamsel {

class DesktopFile {
public:
    using Table = std::unordered_map<std::string, std::string>;

    DesktopFile() = default;
    explicit DesktopFile(Table table) : table_(std::move(table)) {}

    // A file that cannot be opened gives an empty table; lines that do not fit the syntax are skipped.
    static DesktopFile load(const std::string& path, const Locale& locale);

    // The value of a "Group.Key" string, or the empty string when absent.
    const std::string& get(const std::string& key) const;
    bool contains(const std::string& key) const { return table_.count(key) != 0; }
    bool empty() const { return table_.empty(); }
    size_t size() const { return table_.size(); }
    const Table& table() const { return table_; }

private:
    Table table_;
};

} // namespace zund::tamsel
