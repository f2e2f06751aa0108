#pragma once
// One entry of the display's sprite list: the rollback overlay and the exit animation push them, the GL
// path and the CPU renderer draw them after the game picture.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SpriteDraw {
    int32_t x = 0, y = 0, w = 0, h = 0;     // screen pixels; y counts up from the bottom edge (lower left corner)
    float u = 0.0f, v = 0.0f, du = 1.0f, dv = 1.0f;   // source rectangle in texture coordinates; v at the top row
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
    GLuint texture = 0;
    const uint8_t* pixels = nullptr;        // atlas pixels (blue, green, red, alpha) for the CPU renderer
    int32_t atlasWidth = 0, atlasHeight = 0;
    uint8_t blend = 0;                      // the CPU renderer blends this sprite by its alpha
};

// The sprites of the current present, in drawing order; every present empties it.
class SpriteList {
public:
    void Push(const SpriteDraw& sprite) { items.push_back(sprite); }
    void clear() { items.clear(); }
    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
    const SpriteDraw& operator[](size_t index) const { return items[index]; }
    std::vector<SpriteDraw>::const_iterator begin() const { return items.begin(); }
    std::vector<SpriteDraw>::const_iterator end() const { return items.end(); }

private:
    std::vector<SpriteDraw> items;
};
