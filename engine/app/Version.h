#pragma once

namespace dwenplayer {

// Fixed when the program is built: "Mmm dd yyyy-hh:mm:ss" and the 40-hex-digit source revision (zeros
// when the source was not a git checkout).
const char* BuildDateTime();
const char* BuildRevision();

} // namespace dwenplayer
