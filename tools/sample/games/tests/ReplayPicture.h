#pragma once
// The screenshot of the sample replay's last frame on demo-mode1: its golden hash and the pixels worked
// out from the cartridge's rules and the log's inputs.

#include <string>

#include "tools/sample-game/tests/DemoCheck.h"

namespace sample_test {

// PNG looked at: the demo-mode1 scene with sprite 0 moved right and down and the colour maths stepped
// once to add-and-halve.
inline constexpr uint64_t kReplayGolden = 0x33c70aa9880286a8ull;

// The PNG's pixels (an empty picture when it cannot be read).
demo_test::Picture loadPicture(const std::string& path);

// What differs from the replay's last frame; empty when the picture is that frame.
std::string replayPictureFaults(const demo_test::Picture& picture);

} // namespace sample_test
