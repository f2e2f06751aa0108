#pragma once

#include "base/Result.h"

namespace zund::io {

// Creates one directory (mode 0777, the umask applies). 0x10006 when it already exists as a directory,
// 0x80010008 when the path names something else, 0x80000004 for a null path.
Result CreateDirectory(const char* path);

// Creates every missing directory of the path, parents first. 0 when the path ends in "/" or "." or the
// directory already exists (a path without any '/' returns CreateDirectory's result as it is); 0x80000004
// for a null path or a last component "..".
Result CreateDirectories(const char* path);

// unlink; 0x80010007 for a directory.
Result DeleteFile(const char* path);

// 0 when the path opens as a directory listing; 0x80000008 when it does not exist, 0x80010008 when it is
// not a directory, 0x80000004 for a null path.
Result DirectoryExists(const char* path);

} // namespace zund::io
