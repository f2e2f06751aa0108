// Fuzz target atlas: the bytes as the "ui.json" of a sprite atlas over a fixed image, then a sprite of
// every frame.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/tests/ProgramFolder.h"
#include "emulator/shell/fuzz/FuzzTarget.h"
#include "emulator/video/overlay/SpriteAtlasLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_atlas_" + std::to_string(getpid()) + ".json";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    SpriteAtlas atlas;
    loadSpriteTexture(atlas, path.c_str(), zund::besideProgram(ATLAS_FUZZ_IMAGE).c_str(),
                      AtlasTexture::CpuPixels);
    const float white[4] = {1, 1, 1, 1};
    for (const SpriteAtlas::Frame& frame : atlas.frames) {
        SpriteDraw sprite;
        makeAtlasSprite(sprite, atlas, frame.name, {640, 360}, white, {1.0f, 1.0f}, true, false);
    }
    releaseSpriteAtlas(atlas);
    unlink(path.c_str());
    return 0;
}
