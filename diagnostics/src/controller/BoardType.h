#pragma once
// The layout the controller test shows, chosen by the console's board type text: "VRQ buttons" when it
// names the 8-bit console's board ("-vrq"), "Pro/Classic buttons" for any other board. A board type that
// is missing, too long or unreadable logs why and falls back to "VRQ buttons": the test runs anyway.
#include "diagnostics/src/controller/Layouts.h"

namespace zund::diag {

inline constexpr const char* kBoardTypePath = "/etc/tamsel/boardtype";

// Reads kBoardTypePath through devicePath.
const Layout& boardLayout();

} // namespace zund::diag
