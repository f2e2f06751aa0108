#pragma once
// Small file-system operations shared by the title database, the game launch and child start.
#include <string>

#include "mcp/ErrorCode.h"

namespace zund::tamsel {

// Creates every missing directory along path with mode 0755.
// Returns Success, DirectoryCreateFailed (an empty path included) or NotADirectory.
ErrorCode makeDirectories(const std::string& path);

} // namespace zund::tamsel
