/*
 * Turns a frame name into a SpriteDraw. findFrame looks the name up among the atlas's frames.
 * makeAtlasSprite then sets size, texture coordinates, tint and placement from that frame, or
 * makes a plain tinted rectangle when no frame matches.
 */
#include "emulator/video/overlay/SpriteAtlas.h"

#include <cstring>

#include "emulator/video/Rounding.h"

namespace {

constexpr size_t kExtensionLength = 4;

// A frame matches when its name, minus its last four characters, starts the requested name:
// "num_0.png" matches "num_0". The loop keeps the last match, and skips names shorter than four
// characters.
const SpriteAtlas::Frame* findFrame(const SpriteAtlas& atlas, const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    const SpriteAtlas::Frame* found = nullptr;
    for (const SpriteAtlas::Frame& frame : atlas.frames) {
        const size_t length = strnlen(frame.name, sizeof frame.name);
        if (length < kExtensionLength) continue;
        if (std::strncmp(frame.name, name, length - kExtensionLength) == 0) found = &frame;
    }
    return found;
}

} // namespace

void makeAtlasSprite(SpriteDraw& result, const SpriteAtlas& atlas, const char* name, AtlasPoint position,
                     const float colour[4], AtlasScale scale, bool centred, bool blend) {
    result = SpriteDraw{};
    result.x = position.x;
    result.y = position.y;
    result.w = result.h = 256;
    result.red = colour[0];
    result.green = colour[1];
    result.blue = colour[2];
    result.alpha = colour[3];
    result.texture = atlas.texture;
    result.pixels = atlas.pixels;
    result.atlasWidth = atlas.width;
    result.atlasHeight = atlas.height;
    result.blend = blend ? 1 : 0;
    const SpriteAtlas::Frame* frame = findFrame(atlas, name);
    // The size is the frame size times the scale, rounded. Texture coordinates are fractions of
    // the atlas: a frame at x 64 in a 256-wide atlas gives u 0.25. Without a frame, du and dv are
    // 0, so the tint fills the scaled rectangle.
    if (frame != nullptr && atlas.width > 0 && atlas.height > 0) {
        result.w = int32_t(roundHalfAwayFromZero(float(frame->w) * scale.x));
        result.h = int32_t(roundHalfAwayFromZero(float(frame->h) * scale.y));
        result.u = float(frame->x) / float(atlas.width);
        result.du = float(frame->w) / float(atlas.width);
        result.v = float(frame->y) / float(atlas.height);
        result.dv = float(frame->h) / float(atlas.height);
    } else {
        result.w = int32_t(roundHalfAwayFromZero(scale.x));
        result.h = int32_t(roundHalfAwayFromZero(scale.y));
        result.du = result.dv = 0.0f;
    }
    if (centred) {
        result.x -= result.w / 2;
        result.y -= result.h / 2;
    }
}
