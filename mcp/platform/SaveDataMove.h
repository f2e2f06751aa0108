#pragma once
// Moving the save-data directory between its volatile working copy and its backup path, as the shell's
// mv would (a destination that is an existing directory receives the source inside it), without a shell:
// the paths come from the configuration and are never read as a command.
#include <string>

namespace zund::tamsel::platform {

// Renames source to destination; across file systems copies it, then removes the source. A partial copy
// is removed again and the source kept, so a failed move never loses data. True when moved.
bool moveSaveData(const std::string& source, const std::string& destination);

} // namespace zund::tamsel::platform
