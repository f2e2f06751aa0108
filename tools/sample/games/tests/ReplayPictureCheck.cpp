// sample_replay_picture_check <screenshot.png>: exit 0 when the PNG is the sample replay's last frame on
// demo-mode1; otherwise 1 and what differs.
#include <cstdio>

#include "tools/sample/games/tests/ReplayPicture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_replay_picture_check <screenshot.png>\n");
        return 2;
    }
    const demo_test::Picture picture = sample_test::loadPicture(argv[1]);
    if (picture.pixels.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string faults = sample_test::replayPictureFaults(picture);
    if (!faults.empty()) {
        std::fprintf(stderr, "%s: %s", argv[1], faults.c_str());
        return 1;
    }
    return 0;
}
