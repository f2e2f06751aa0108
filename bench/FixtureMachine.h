// A fixture cartridge loaded into the emulator without sound and run for a number of frames, for the
// benchmarks of the machine-state formats. `path` is taken from the program's folder; the image stays in
// `image` while the machine runs.
#pragma once

#include "base/tests/ProgramFolder.h"
#include "emulator/shell/fuzz/FixtureMachine.h"

inline bool loadFixtureMachine(fixturemachine::FixtureImage& image, const char* path, int frames) {
    image = fixturemachine::FixtureImage(zund::besideProgram(path));
    if (!fixturemachine::loadFixtureMachine(image)) return false;
    for (int frame = 0; frame < frames; ++frame) emulateOneFrame();
    return true;
}
