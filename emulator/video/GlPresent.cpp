// The GLES2 back end: context and program set-up, the mesh draw, the decorative frame bands and the sprites.
#include <cstdio>
#include <string>

#include "emulator/video/GlShaders.h"
#include "emulator/video/ScanlineMesh.h"
#include "emulator/video/SdlDisplay.h"
#include "platform/gl/GlesContext.h"

namespace {

// Each decorative-frame draw adds kFadeStep to fadeTime, capped at kFadeLimit. Starting from 0,
// the 240th call passes 2 (240 × 0.00833335 = 2.000004) and is clamped. The frame's luminosity
// uniform is fadeTime / 2 times frameLuminosity, so it ramps up over 240 presents.
constexpr float kFadeStep = 0.00833335f;
constexpr float kFadeLimit = 2.0f;

// The reported length counts the terminating NUL, so 1 or less means an empty log. The resize cuts
// the string at the first NUL the driver wrote.
std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return "(no log)";
    std::string log(size_t(length), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

} // namespace

// On failure this only logs the driver's message and returns false. initGl discards the result,
// and the failure surfaces later as a program that did not link.
bool SdlDisplay::CompileShader(GLuint shader, const char* source) {
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return true;
    std::fprintf(stderr, "[SdlDisplay] shader %u failed to compile: %s\n", shader, infoLog(shader, false).c_str());
    return false;
}

// A link failure is only logged; the id stays in programs[], and DrawMesh checks GL_LINK_STATUS
// before every draw.
bool SdlDisplay::LinkProgram(GLuint program, GLuint vertexShader, GLuint fragmentShader) {
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) return true;
    std::fprintf(stderr, "[SdlDisplay] program %u failed to link: %s\n", program, infoLog(program, true).c_str());
    return false;
}

// Leaves the new texture bound to GL_TEXTURE_2D on the active unit, so a glTexImage2D right after
// it fills this texture. Nearest sampling and edge clamping are the starting state; presentGl
// resets the filters for the game texture on each present.
void SdlDisplay::CreateTexture(GLuint* id) {
    glGenTextures(1, id);
    glBindTexture(GL_TEXTURE_2D, *id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Needs a window. It asks for an OpenGL ES 2.0 context with swap interval 1, so each swap waits
// for a display refresh. It returns true once the context exists, even if a shader or program
// failed.
bool SdlDisplay::initGl() {
    if (window == nullptr) {
        std::fprintf(stderr, "[SdlDisplay] no window: nothing will be presented\n");
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    glContext = SDL_GL_CreateContext(window);
    if (glContext == nullptr) {
        std::fprintf(stderr, "[SdlDisplay] no GL context (%s): nothing will be presented\n", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window, glContext);
    SDL_GL_SetSwapInterval(1);
    // kinds[i] is the stage for kShaderSources[i]: two vertex shaders, then four fragment shaders.
    const GLenum kinds[kShaderCount] = {GL_VERTEX_SHADER,   GL_VERTEX_SHADER,   GL_FRAGMENT_SHADER,
                                        GL_FRAGMENT_SHADER, GL_FRAGMENT_SHADER, GL_FRAGMENT_SHADER};
    for (int32_t i = 0; i < kShaderCount; ++i) {
        shaders[i] = glCreateShader(kinds[i]);
        (void)CompileShader(shaders[i], kShaderSources[i]);
    }
    // Row i holds the vertex and fragment shader indices that are linked into programs[i].
    const Shader pairs[kProgramCount][2] = {{kQuadVertex, kTintFragment},
                                            {kQuadVertex, kTexturedFragment},
                                            {kQuadVertex, kAntiAliasedNearestFragment},
                                            {kScanlineVertex, kScanlineFragment}};
    for (int32_t i = 0; i < kProgramCount; ++i) {
        programs[i] = glCreateProgram();
        (void)LinkProgram(programs[i], shaders[pairs[i][0]], shaders[pairs[i][1]]);
    }
    CreateTexture(&gameTexture);
    return true;
}

// Draws from client-side vertex arrays. Attributes and uniforms a program lacks come back as -1
// and are skipped, so one routine serves every program. The scanline attribute is looked up only
// when a scanline array is given, and with indices count indexed triangles are drawn and mode is
// ignored.
void SdlDisplay::DrawMesh(GLenum mode, GLsizei count, const float* positions, const float* texCoords,
                          const float* scanline, const uint16_t* indices, GLuint program, GLuint texture, bool tint,
                          const float* colour) {
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) return;   // a program that failed to link draws nothing
    // The caller's current program is saved here and restored at the end.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program);
    const GLint position = glGetAttribLocation(program, "aPos");
    const GLint texCoord = glGetAttribLocation(program, "aTexCoord");
    const GLint shade = scanline != nullptr ? glGetAttribLocation(program, "aScanline") : -1;
    const GLint textureUniform = glGetUniformLocation(program, "uTexture");
    const GLint colourUniform = glGetUniformLocation(program, "uColor");
    const GLint dstSize = glGetUniformLocation(program, "uDstSize");
    const GLint srcSize = glGetUniformLocation(program, "uSrcSize");
    const GLint invSrcSize = glGetUniformLocation(program, "uInvSrcSize");
    if (position >= 0) {
        glEnableVertexAttribArray(GLuint(position));
        glVertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, 0, positions);
    }
    if (texCoord >= 0) {
        glEnableVertexAttribArray(GLuint(texCoord));
        glVertexAttribPointer(GLuint(texCoord), 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    }
    if (shade >= 0) {
        glEnableVertexAttribArray(GLuint(shade));
        glVertexAttribPointer(GLuint(shade), 2, GL_FLOAT, GL_FALSE, 0, scanline);
    }
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float* c = colour != nullptr ? colour : kWhite;
    if (colourUniform >= 0) glUniform4f(colourUniform, c[0], c[1], c[2], c[3]);
    const GLint applyTint = glGetUniformLocation(program, "applyTint");
    const GLint applyLuminosity = glGetUniformLocation(program, "applyLuminosity");
    // For a tinted draw, applyTint is on when hue or saturation tinting is on, and applyLuminosity
    // only with luminosity tinting.
    if (applyTint >= 0) glUniform1i(applyTint, tint && (tintHue || tintSaturation) ? 1 : 0);
    if (applyLuminosity >= 0) glUniform1i(applyLuminosity, tint && tintLuminosity ? 1 : 0);
    if (tint) {
        const GLint hue = glGetUniformLocation(program, "hue");
        const GLint saturation = glGetUniformLocation(program, "saturation");
        const GLint luminosity = glGetUniformLocation(program, "luminosity");
        if (hue >= 0 && saturation >= 0) {
            glUniform1f(hue, frameHue);
            glUniform1f(saturation, tintSaturation ? frameSaturation : 1.0f);
        }
        // The luminosity fades in with fadeTime: fadeTime 1 and frameLuminosity 0.8 give 0.4, and
        // at the cap of 2 the full 0.8.
        if (luminosity >= 0) glUniform1f(luminosity, fadeTime * 0.5f * frameLuminosity);
    }
    // Both sampler names a shader may use point at texture unit 0, where the texture is bound
    // next.
    const GLint sampler = glGetUniformLocation(program, "sampler_input");
    if (textureUniform >= 0) glUniform1i(textureUniform, 0);
    if (sampler >= 0) glUniform1i(sampler, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (dstSize >= 0) glUniform2f(dstSize, float(viewport[2]), float(viewport[3]));
    if (srcSize >= 0) glUniform2f(srcSize, float(sourceRect[2]), float(sourceRect[3]));
    // The inverse size is skipped while the source is empty, which avoids dividing by zero.
    if (invSrcSize >= 0 && sourceRect[2] > 0 && sourceRect[3] > 0)
        glUniform2f(invSrcSize, 1.0f / float(sourceRect[2]), 1.0f / float(sourceRect[3]));
    if (indices != nullptr)
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
    else
        glDrawArrays(mode, 0, count);
    if (position >= 0) glDisableVertexAttribArray(GLuint(position));
    if (texCoord >= 0) glDisableVertexAttribArray(GLuint(texCoord));
    if (shade >= 0) glDisableVertexAttribArray(GLuint(shade));
    glUseProgram(GLuint(previous));
}

// Covers the screen outside the viewport with the frame texture. Each call advances fadeTime, so
// the frame fades in over the first presents.
void SdlDisplay::drawDecorativeFrameBands() {
    glViewport(0, 0, screenWidth, screenHeight);
    glDisable(GL_BLEND);
    fadeTime += kFadeStep;
    if (fadeTime > kFadeLimit) fadeTime = kFadeLimit;
    // sx and sy are the viewport's share of the screen, which puts a centred viewport's edges at
    // ±sx and ±sy in clip space. Example: a 1440 x 1080 viewport on a 1920 x 1080 screen gives sx
    // 0.75 and sy 1. The side bands then span 0.75 to 1, and the top and bottom bands have no
    // height.
    const float sx = float(viewport[2]) / float(screenWidth), sy = float(viewport[3]) / float(screenHeight);
    // Right, bottom, left and top bands around a centred viewport, each a four-vertex strip.
    const float bands[4][8] = {{1, 1, 1, -1, sx, 1, sx, -1},
                               {sx, -sy, sx, -1, -sx, -sy, -sx, -1},
                               {-sx, 1, -sx, -1, -1, 1, -1, -1},
                               {sx, 1, sx, sy, -sx, 1, -sx, sy}};
    // The frame is tinted when any of the three tint options is on.
    const bool tint = (tintHue || tintSaturation) ? true : tintLuminosity;
    for (const auto& band : bands) {
        float coords[8];
        for (int32_t i = 0; i < 4; ++i) {
            // Clip coordinates map to texture coordinates with v flipped: clip (-1, 1), the top
            // left, samples (0, 0), the image's first row.
            coords[i * 2] = 0.5f * band[i * 2] + 0.5f;
            coords[i * 2 + 1] = 0.5f - 0.5f * band[i * 2 + 1];
        }
        DrawMesh(GL_TRIANGLE_STRIP, 4, band, coords, nullptr, nullptr, programs[kDecorativeFrameProgram],
                 decorativeFrameTexture, tint, nullptr);
    }
}

// Sprite positions are screen pixels, converted to clip space with y growing upwards, so y = 0 is
// the bottom edge and v0 is paired with the top edge. Sprites are drawn untinted with alpha
// blending, and each sprite's colour goes to uColor.
void SdlDisplay::drawSprites() {
    glViewport(0, 0, screenWidth, screenHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float width = float(screenWidth), height = float(screenHeight);
    for (const SpriteDraw& sprite : sprites) {
        const float x0 = (float(sprite.x) / width - 0.5f) * 2.0f, y0 = (float(sprite.y) / height - 0.5f) * 2.0f;
        const float x1 = x0 + 2.0f * float(sprite.w) / width, y1 = y0 + 2.0f * float(sprite.h) / height;
        const float positions[8] = {x1, y0, x1, y1, x0, y0, x0, y1};
        const float u0 = sprite.u, u1 = sprite.u + sprite.du, v0 = sprite.v, v1 = sprite.v + sprite.dv;
        const float coords[8] = {u1, v1, u1, v0, u0, v1, u0, v0};
        const float colour[4] = {sprite.red, sprite.green, sprite.blue, sprite.alpha};
        DrawMesh(GL_TRIANGLE_STRIP, 4, positions, coords, nullptr, nullptr, programs[kPlainProgram], sprite.texture,
                 false, colour);
    }
}

// Returns at once without a GL context. Otherwise it uploads the picture as sourceRect[2] x
// sourceRect[3] RGBA bytes, then draws the frame bands or clears the screen. The game mesh is
// drawn inside the viewport with the sprites over it, and the window is swapped.
void SdlDisplay::presentGl(const uint32_t* picture) {
    if (glContext == nullptr) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gameTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, sourceRect[2], sourceRect[3], 0, GL_RGBA, GL_UNSIGNED_BYTE, picture);
    glBindTexture(GL_TEXTURE_2D, gameTexture);
    // Sampling is set on every present: any non-zero magFilter samples linearly, including 3,
    // which also selects the anti-aliased nearest program.
    const GLint sampling = magFilter != 0 ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampling);
    int32_t expected = 1;
    // The exchange succeeds only while a rebuild is requested (value 1) and clears the request in
    // the same atomic step, so each request rebuilds the mesh once.
    if (meshRebuildRequest.compare_exchange_strong(expected, 0))
        buildScanlineMesh(scanlineParams[0], scanlineParams[1], scanlineParams[2], scanlineParams[3]);
    if (decorativeFrameTexture != 0) {
        drawDecorativeFrameBands();
    } else {
        // Without a frame (none asked for, or its image refused) nothing else covers the border, and a
        // fresh buffer holds whatever memory held.
        glViewport(0, 0, screenWidth, screenHeight);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glDisable(GL_BLEND);
    // A filter above 1 selects the scanline program whatever magFilter is. magFilter 1 alone picks
    // the mesh's linear texture coordinates.
    const GLuint program = filter > 1 ? programs[kScanlineProgram]
                           : magFilter == 3 ? programs[kAntiAliasedNearestProgram]
                                            : programs[kPlainProgram];
    const float* coords = magFilter == 1 ? meshTexCoordsLinear : meshTexCoords;
    DrawMesh(GL_TRIANGLES, kMeshIndexCount, meshPositions, coords, meshScanline, meshIndices, program, gameTexture,
             false, nullptr);
    drawSprites();
    glDisable(GL_BLEND);
    platform::gl::SwapWindow(window);
    // When glFinishAfterSwap is set, glFinish blocks until the GPU has finished all submitted
    // work.
    if (glFinishAfterSwap) glFinish();
}
