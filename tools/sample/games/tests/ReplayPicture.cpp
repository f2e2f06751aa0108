#include "tools/sample/games/tests/ReplayPicture.h"

#include <sstream>
#include <utility>

#include "emulator/ppu/testing/PictureCheck.h"
#include "tools/sample-game/DemoAssets.h"
#include "tools/sample/games/SampleInputs.h"

namespace sample_test {

demo_test::Picture loadPicture(const std::string& path) {
    KMRD::test::Picture read = KMRD::test::readPicturePng(path);
    return {read.width, read.height, std::move(read.pixels)};
}

std::string replayPictureFaults(const demo_test::Picture& picture) {
    std::ostringstream faults;
    if (picture.width != 256 || picture.height != 224) {
        faults << "size " << picture.width << " x " << picture.height << " instead of 256 x 224\n";
        return faults.str();
    }
    auto expect = [&](int x, int y, uint32_t want, const char* what) {
        if (picture.at(x, y) != want)
            faults << what << ": pixel " << x << ", " << y << " is 0x" << std::hex << picture.at(x, y) << " not 0x"
                   << want << std::dec << "\n";
    };
    // Sprite 0 starts at (120, 100); Right moved it a pixel a frame, then Down: its fill lies under the
    // moved centre.
    const int x = 120 + sample_inputs::kRightFrames, y = 100 + sample_inputs::kDownFrames;
    expect(x + 8, y + 8, demo_test::exportedColour(demo::spriteColour(0, 1)), "sprite 0");
    // The backdrop gradient below the layers whatever the inputs: line 150 is red 31 - 18 = 13 -> 107,
    // green 4 + 9 = 13 -> 107, blue 18 -> 148.
    expect(2, 150, 0xFF946B6Bu, "gradient line 150");
    expect(250, 180, demo_test::exportedColour(demo::gradientColour(180)), "gradient line 180");
    const uint64_t hash = demo_test::pictureHash(picture);
    if (hash != kReplayGolden) faults << "hash 0x" << std::hex << hash << " not 0x" << kReplayGolden << "\n";
    return faults.str();
}

} // namespace sample_test
