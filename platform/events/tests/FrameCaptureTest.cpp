/*
 * Checks that a capture step writes the next presented frame to a PNG for each of three ways to
 * present: an SDL renderer, an SDL OpenGL ES window and an EGL pbuffer. Each path draws the same
 * picture, a field of 32,64,96 with a red strip over the top kStripRows rows. It then hands the
 * picture to the matching present overload of the source. The test loads each PNG with stb_image
 * and checks every pixel, so a flipped, resized or recoloured capture fails. One folder holds all
 * three captures, in numbered files.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include "base/tests/TemporaryDirectory.h"
#include "platform/events/tests/ScriptedRun.h"

namespace zund::platform::events_test {
namespace {

// The capture must come out at exactly this size, so the window, the GL viewport and the pbuffer
// all use it.
constexpr int kWidth = 80;
constexpr int kHeight = 60;
constexpr int kStripRows = 8;  // the top rows are red, so a frame stored upside down shows

// Draws the picture with two clears: first the whole frame in the background colour with
// scissoring off, then a scissored clear of the top strip in red. It leaves scissoring off so
// later drawing is not clipped.
void clearGlFrame() {
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(32 / 255.0f, 64 / 255.0f, 96 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // With kHeight 60 and kStripRows 8, the box starts at GL row 52 and covers rows 52 to 59,
    // which are the top eight rows of the image.
    glScissor(0, kHeight - kStripRows, kWidth, kStripRows);  // GL rows count from the bottom
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// One frame presented through each path, after a capture step.
enum class Path { renderer, glWindow, egl };

// Each path builds its own window or surface, presents once through the source and tears
// everything down. A failed ASSERT leaves only this function, and the caller then fails on the
// missing or wrong file.
void presentFrame(Path path, EventSource& events) {
    if (path == Path::renderer) {
        SDL_Window* window = SDL_CreateWindow("capture", 0, 0, kWidth, kHeight, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        SDL_SetRenderDrawColor(renderer, 32, 64, 96, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawColor(renderer, 255, 0, 0, 255);
        // SDL rectangles count rows from the top, so y 0 with height 8 is the same top strip the
        // GL path fills at row 52.
        const SDL_Rect strip{0, 0, kWidth, kStripRows};
        SDL_RenderFillRect(renderer, &strip);
        events.present(renderer);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    } else if (path == Path::glWindow) {
        // These attributes must be set before the window and context are created for the context
        // to be OpenGL ES 2.0, which the GLES2 calls in clearGlFrame use.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_Window* window = SDL_CreateWindow("capture", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_GLContext context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        clearGlFrame();
        events.present(window);
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
    } else {
        EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        ASSERT_NE(display, EGL_NO_DISPLAY);
        ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
        // Asks for a pbuffer-capable ES 2 config with 8-bit red, green and blue channels. Exactly
        // one must be returned.
        const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        ASSERT_TRUE(eglChooseConfig(display, wanted, &config, 1, &count) && count == 1);
        // The API is bound before the context is created so that eglCreateContext makes an OpenGL
        // ES context.
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        ASSERT_NE(context, EGL_NO_CONTEXT);
        const EGLint surfaceAttributes[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
        ASSERT_NE(surface, EGL_NO_SURFACE);
        ASSERT_TRUE(eglMakeCurrent(display, surface, surface, context));
        clearGlFrame();
        // Only this overload's result is checked, and it must report that the frame was presented.
        EXPECT_TRUE(events.present(display, surface));
        // The context is released from the thread before the surface and context are destroyed.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(display, surface);
        eglDestroyContext(display, context);
        eglTerminate(display);
    }
}

using FrameCapture = ScriptedRun;

// The frame is read back before it is shown and written top row first, at the window's size.
TEST_F(FrameCapture, PresentedFramesOfEachPathAreWrittenAsPng) {
    TemporaryDirectory folder;
    for (Path path : {Path::renderer, Path::glWindow, Path::egl}) {
        // The enum value names the file: frame0.png for the renderer, frame1.png for the GL window
        // and frame2.png for the EGL pbuffer.
        const int number = int(path);
        // start stops the previous path's run and restarts SDL, so each path begins in a fresh
        // session.
        ScriptedEventSource& events = start("@0 capture frame" + std::to_string(number) + ".png",
                                            folder.Path().string());
        SDL_Event event;
        // Draining the polls plays the @0 capture step, so the capture is pending before the frame
        // is presented.
        while (events.poll(&event) != 0) {
        }
        presentFrame(path, events);
        // A capture must not end the run; if it does, endReason shows why.
        EXPECT_FALSE(events.ended()) << events.endReason();

        int width = 0, height = 0, channels = 0;
        const std::string file = folder / ("frame" + std::to_string(number) + ".png");
        unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 3);
        ASSERT_NE(pixels, nullptr) << file;
        EXPECT_EQ(width, kWidth) << file;
        EXPECT_EQ(height, kHeight) << file;
        // stbi_load reports the file's own channel count even though 3 were requested, so this
        // checks that the PNG was written as RGB without alpha.
        EXPECT_EQ(channels, 3) << file;
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* pixel = pixels + (y * width + x) * 3;
                // stb_image gives the top row first, so rows 0 to 7 must be red and the rest
                // 32,64,96. A file stored upside down would have red at rows 52 to 59.
                const unsigned char expected[3] = {
                    static_cast<unsigned char>(y < kStripRows ? 255 : 32),
                    static_cast<unsigned char>(y < kStripRows ? 0 : 64),
                    static_cast<unsigned char>(y < kStripRows ? 0 : 96)};
                // Only the first three bad pixels are reported one by one, while wrong keeps
                // counting so that the check below sees the total.
                if (!std::equal(pixel, pixel + 3, expected) && wrong++ < 3) {
                    ADD_FAILURE() << file << " pixel " << x << "," << y << ": " << int(pixel[0]) << " "
                                  << int(pixel[1]) << " " << int(pixel[2]);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << file;
        stbi_image_free(pixels);
    }
}

} // namespace
} // namespace zund::platform::events_test
