#pragma once
// The decorative frame around the game area: loading for the three back ends and the adaptive tint that
// follows the game's colours.

#include <cstdint>

class SdlDisplay;

struct Hsv {
    float hue, saturation, value;
};
Hsv rgbToHsv(float r, float g, float b);

// Entry i: hue i/64 at saturation 1 and value 1, as red, green, blue.
struct HueWheelEntry {
    float red, green, blue;
};
HueWheelEntry hueWheel(int32_t entry);

// What one present measures from the picture (rows of width pixels, every tenth line and pixel).
struct FrameTintTargets {
    int32_t hueBin, saturationBin;
    float hue, saturation, luminosity;
};
FrameTintTargets measureFrameTint(const uint32_t* picture, int32_t width, int32_t lines, float saturationFloor,
                                  float luminosityFloor);

// Present step 2 with a tint option on: moves frameHue, frameSaturation and frameLuminosity towards the targets.
void updateFrameTint(SdlDisplay& display, const uint32_t* picture);

// The GL frame texture's bytes for one pixel: Y, U + half, V + half, mask.
void frameYuvBytes(const uint8_t* rgba, uint8_t mask, uint8_t* out);
// 6-bit steps with the 2 x 2 ordered dither, all four bytes, in place.
void ditherFramePixels(uint8_t* pixels, int32_t width, int32_t height);

// Set-up step 5: loads "%s.png" (and "%s_mask.png" with a tint option) for the display's back end.
void loadDecorativeFrame(SdlDisplay& display);
