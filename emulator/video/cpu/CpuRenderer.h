#pragma once
// Draws the game straight into the Linux framebuffer, double-buffered by panning between two
// 1280 x 720 pages.

#include <cstdint>

class SpriteList;

class CpuRenderer {
public:
    int32_t fd = -1;
    uint8_t* map = nullptr;
    int32_t workerCount = 0;
    uint32_t frameCount = 0;

    // Opens and maps the framebuffer and starts the workers; failures print their messages and leave the
    // renderer without mapping.
    void Initialize();
    // True when presents can go through this renderer.
    bool mapped() const { return map != nullptr; }
    void Render(const uint8_t* framePixels, int32_t viewX, int32_t viewY, float hue, float saturation,
                float luminosity, const uint32_t* picture, int32_t width, int32_t lines, bool pixelPerfect,
                int32_t magFilter, bool scanlines, const int32_t scanlineParams[4], bool lowLatency,
                const SpriteList& sprites);
    // Finishes any job, stops the workers, unmaps and closes.
    void Shutdown();
};
