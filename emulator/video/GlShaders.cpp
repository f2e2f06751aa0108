/*
 * Holds the GLSL ES 1.00 source texts of the GL back end and exports them as one array in the
 * order of SdlDisplay::Shader, so an enum value indexes its source. Both vertex shaders pass
 * positions through as clip-space coordinates and forward texture coordinates; the scanline one
 * also forwards a per-vertex shade pair. The fragment shaders tint a texture sample by a colour,
 * sample with anti-aliased nearest filtering, apply the scanline shade, or turn the decorative
 * frame's YUV texels into tinted RGB.
 */
#include "emulator/video/GlShaders.h"

namespace {

// Positions arrive already in clip space, so no matrix is applied and z is fixed at 0.
const char* const kQuadVertex = R"(#version 100
precision mediump float;
attribute vec2 aPos;
attribute vec2 aTexCoord;
varying vec2 vTexCoord;
void main() {
    vTexCoord = aTexCoord;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// vScanline is a varying, so the pair given at each strip corner is interpolated across the rows
// of the strip.
const char* const kScanlineVertex = R"(#version 100
precision mediump float;
attribute vec2 aPos;
attribute vec2 aTexCoord;
attribute vec2 aScanline;
varying vec2 vTexCoord;
varying vec2 vScanline;
void main() {
    vTexCoord = aTexCoord;
    vScanline = aScanline;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// An all-ones uColor leaves the texture sample unchanged.
const char* const kTexturedFragment = R"(#version 100
precision lowp float;
uniform sampler2D uTexture;
uniform vec4 uColor;
varying vec2 vTexCoord;
void main() {
    gl_FragColor = uColor * texture2D(uTexture, vTexCoord);
}
)";

// Samples at the nearest texel corner, moved by at most half a texel towards the pixel: with linear
// filtering only the output pixels that straddle a texel edge are blended.
const char* const kAntiAliasedNearestFragment = R"(#version 100
precision lowp float;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec2 uDstSize;
uniform vec2 uSrcSize;
uniform vec2 uInvSrcSize;
varying vec2 vTexCoord;
void main() {
    vec2 k = uInvSrcSize * floor(uSrcSize * vTexCoord + 0.5);
    vec2 p = k + uInvSrcSize * clamp(uDstSize * (vTexCoord - k), -0.5, 0.5);
    gl_FragColor = uColor * texture2D(uTexture, p);
}
)";

// Each channel becomes (x + y·c)·c: with the pair (1.2, -0.2), a channel of 0.5 becomes (1.2 -
// 0.1)·0.5 = 0.55 and 1.0 stays 1.0.
const char* const kScanlineFragment = R"(#version 100
precision mediump float;
uniform sampler2D uTexture;
varying vec2 vTexCoord;
varying vec2 vScanline;
void main() {
    vec4 c = texture2D(uTexture, vTexCoord);
    gl_FragColor = (vScanline.x + vScanline.y * c) * c;
}
)";

// The decorative frame texture holds Y in red and U, V offset by one half; alpha is the tint mask.
const char* const kTintFragment = R"(#version 100
precision lowp float;
uniform sampler2D sampler_input;
uniform int applyTint;
uniform float hue;
uniform float saturation;
uniform int applyLuminosity;
uniform float luminosity;
varying vec2 vTexCoord;
vec3 yuv2rgb(vec3 c) {
    return vec3(c.x + 1.14 * c.z, c.x - 0.395 * c.y - 0.581 * c.z, c.x + 2.032 * c.y);
}
void main() {
    vec4 t = texture2D(sampler_input, vTexCoord);
    vec3 yuv = vec3(t.r, 2.0 * (t.g - 0.5), 2.0 * (t.b - 0.5));
    vec4 colour;
    if (applyTint > 0) {
        float u = saturation * (yuv.y * cos(hue) + yuv.z * sin(hue));
        float v = saturation * (yuv.z * cos(hue) - yuv.y * sin(hue));
        colour = vec4(yuv2rgb(mix(yuv, vec3(yuv.x, u, v), t.a)), 1.0);
    } else {
        colour = vec4(yuv2rgb(yuv), 1.0);
    }
    if (applyLuminosity > 0) colour *= mix(1.0, luminosity, t.a);
    gl_FragColor = colour;
}
)";

} // namespace

// The six entries follow SdlDisplay::Shader up to kShaderCount; reordering either side breaks the
// mapping.
const char* const kShaderSources[6] = {kQuadVertex, kScanlineVertex, kTexturedFragment, kAntiAliasedNearestFragment,
                                       kScanlineFragment, kTintFragment};
