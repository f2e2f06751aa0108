#pragma once
// A texture atlas of named frames, and the sprites cut from it.

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "emulator/video/SpriteDraw.h"

struct SpriteAtlas {
    struct Frame {
        char name[260];   // up to 259 characters
        int32_t x, y, w, h;
    };
    GLuint texture = 0;
    uint8_t* pixels = nullptr;   // blue, green, red, alpha; kept only without a GL texture
    int32_t width = 0, height = 0;
    std::vector<Frame> frames;
};

struct AtlasPoint {
    int32_t x, y;
};
struct AtlasScale {
    float x, y;
};

// The sprite of the last frame whose name without its extension starts the requested name; without such
// a frame a solid rectangle of the tint, scale pixels large. Centred: the position is the sprite's centre.
void makeAtlasSprite(SpriteDraw& result, const SpriteAtlas& atlas, const char* name, AtlasPoint position,
                     const float colour[4], AtlasScale scale, bool centred, bool blend);
