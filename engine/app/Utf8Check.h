#pragma once

#include <cstddef>

namespace dwenplayer {

// The offset of the first byte that breaks well-formed UTF-8 (Unicode Table 3-7), or -1 when the text is
// well formed. A sequence cut short by the end of the text is invalid at its lead byte.
std::ptrdiff_t FindInvalidUtf8(const char* text);

// Logs "Command line argument #%d is not UTF-8, this might cause issues" for every argument (the program
// path is #0) that is not well formed. The arguments are used unchanged either way.
void CheckArgumentsUtf8(char** argv, int argc);

} // namespace dwenplayer
