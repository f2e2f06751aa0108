#pragma once
// The entry text of one title: the fields of its Lua table in the menu data file, on one line.
#include <string>
#include <string_view>
#include <vector>

#include "mcp/DesktopFile.h"

namespace zund::tamsel {

// Copyright value of a title whose entry gives none.
inline constexpr std::string_view kDefaultCopyright = "Copyright TAMSEL. All rights reserved.";

// The media files of a title, names only, in listing order.
struct TitleMedia {
    std::vector<std::string> pixelArt;  // dir/pixelart/*.png
    std::vector<std::string> autoplay;  // dir/autoplay/*.inputs
    std::vector<std::string> superplay; // dir/superplay/*.inputs
};

// True for an optional "-" followed by 1 to 18 decimal digits: a number Lua reads as written.
bool isDecimalInteger(std::string_view text);

// Builds the entry text of titleId in gamesFolder from its desktop entry. Numeric keys that are not
// integers take their defaults; every string value, paths included, is escaped for a Lua string.
std::string buildEntryText(const std::string& gamesFolder, const std::string& titleId, const DesktopFile& entry,
                           const TitleMedia& media);

} // namespace zund::tamsel
