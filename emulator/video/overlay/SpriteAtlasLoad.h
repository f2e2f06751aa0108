#pragma once
// Loading a sprite atlas: an image and its "frames" list in JSON.

#include "emulator/video/overlay/SpriteAtlas.h"

enum class AtlasTexture { Gl, CpuPixels };

// Decodes the image (a GL texture, or pixels for the CPU renderer) and reads the frames. 1 on success; 0 with
// a message and an empty atlas when the image or the JSON cannot be read or parsed. Frames lacking a member
// or lying outside the image are skipped; names are cut to 259 characters.
int loadSpriteTexture(SpriteAtlas& atlas, const char* jsonPath, const char* pngPath, AtlasTexture kind);

// Releases the texture, the pixels and the frames.
void releaseSpriteAtlas(SpriteAtlas& atlas);
