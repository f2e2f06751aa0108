#pragma once

#include <string>
#include <string_view>

namespace zund::io {

// Suffix of the temporary file WriteFileAtomically writes beside the target. It is not ".new", which
// the battery-save rotation uses for a file of its own.
inline constexpr std::string_view kAtomicWriteSuffix = ".writing";

// Replaces path with data so that a reader, or the file after a power cut, holds either the old or the
// new content whole: data goes to path + kAtomicWriteSuffix in the same directory, is flushed to disk,
// renamed over path, and the directory is flushed. False, with path unchanged and the temporary file
// removed, on any failure.
bool WriteFileAtomically(const std::string& path, std::string_view data);

} // namespace zund::io
