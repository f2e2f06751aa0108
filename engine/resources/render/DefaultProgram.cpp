/*
 * Sets up the renderer's defaults in a fixed order. It builds the three-attribute layout, formats
 * the shader and binary paths, and links and binds the default program. It then copies the
 * program's matrix locations, uploads the unit quad and a 2x2 white texture, interns a
 * nearest/repeat sampler, and records the bound framebuffer. Any failing step shuts the renderer
 * down and returns that step's result.
 */
#include "engine/resources/render/Renderer.h"

#include <cstdio>

namespace dwen::gfx {

namespace {

constexpr std::size_t kPathCapacity = 256;

constexpr VertexAttribute kDefaultLayout[] = {
    {"aPosition", 3, GL_FLOAT},
    {"aColor", 4, GL_FLOAT},
    {"aTexCoord", 2, GL_FLOAT},
};

// The unit quad as a triangle strip: {x, y, z; r, g, b, a; u, v} per corner.
constexpr float kUnitQuad[] = {
    0, 0, 0, 1, 1, 1, 1, 0, 0, //
    1, 0, 0, 1, 1, 1, 1, 1, 0, //
    0, 1, 0, 1, 1, 1, 1, 0, 1, //
    1, 1, 0, 1, 1, 1, 1, 1, 1, //
};
// Four corners of nine floats at four bytes each come to 144 bytes.
static_assert(sizeof kUnitQuad == 144);

// Twelve bytes fill a 2x2 texture with three channels per pixel.
constexpr std::uint8_t kWhitePixels[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A path that does not fit the buffer would name another file: refused instead of cut.
bool FormatPath(char (&path)[kPathCapacity], const char* directory, const char* name) {
    const int length = std::snprintf(path, sizeof path, "%s/%s", directory, name);
    // snprintf returns the length it would have written. A length equal to or above the capacity
    // means the text was cut.
    return length >= 0 && static_cast<std::size_t>(length) < sizeof path;
}

} // namespace

zund::Result Renderer::initDefaultProgram(const char* shaderDirectory, const char* binaryDirectory) {
    // Running the steps in a lambda lets every early return reach the single shutdown call below.
    const zund::Result result = [&]() -> zund::Result {
        defaultLayout.clear();
        zund::Result step = defaultLayout.set(3, kDefaultLayout);
        if (zund::IsFailure(step)) {
            return step;
        }
        char vertexPath[kPathCapacity];
        char fragmentPath[kPathCapacity];
        char binaryPath[kPathCapacity];
        if (!FormatPath(vertexPath, shaderDirectory, "default.vsh") ||
            !FormatPath(fragmentPath, shaderDirectory, "default.fsh") ||
            !FormatPath(binaryPath, binaryDirectory, "default-program.bin")) {
            return zund::kResultInvalidArgument;
        }
        step = linkProgram(defaultProgram, defaultLayout, vertexPath, fragmentPath, binaryPath);
        if (zund::IsFailure(step)) {
            return step;
        }
        step = Program::bind(*this, &defaultProgram);
        if (zund::IsFailure(step)) {
            return step;
        }
        projectionLocation = defaultProgram.projectionLocation;
        modelViewLocation = defaultProgram.modelViewLocation;
        step = defaultVertexBuffer.create(sizeof kUnitQuad, kUnitQuad);
        if (zund::IsFailure(step)) {
            return step;
        }
        step = s_whiteTexture.upload(2, 2, kPixelFormatR8G8B8, kWhitePixels);
        if (zund::IsFailure(step)) {
            return step;
        }
        // The sampler table must already exist. Its absence is reported as out of memory.
        if (s_samplerStates == nullptr) {
            return zund::kResultOutOfMemory;
        }
        defaultSamplerState = internSamplerState(
            *s_samplerStates, SamplerState{GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, -1});
        if (defaultSamplerState == nullptr) {
            return zund::kResultOutOfMemory;
        }
        // drawCameras rebinds this framebuffer after drawing into a render target when no earlier
        // target was bound.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &defaultFramebuffer);
        return zund::kResultSuccess;
    }();
    if (zund::IsFailure(result)) {
        shutdown();
    }
    return result;
}

} // namespace dwen::gfx
