/*
 * Exercises the renderer on a live GL context. It checks how scissor and viewport boxes in screen
 * coordinates become GL window boxes, with clipping, y flipping and pixel doubling, while render
 * targets take boxes unchanged. initDefaultProgram is tested for what it creates, and its quad is
 * drawn into a render target and compared pixel by pixel and against a golden image. Other tests
 * cover the cleanup when init fails, what shutdown releases, and how the texture release queue
 * flushes. The fixture creates sampler states in SetUp and calls the renderer's shutdown in
 * TearDown, whatever the test did.
 */
#include <filesystem>
#include "engine/resources/render/Renderer.h"
#include "engine/resources/render/RenderTarget.h"
#include "engine/resources/render/TextureReleaseQueue.h"
#include "engine/testing/ImageComparison.h"

#include "engine/resources/render/tests/GlContextFixture.h"

#include <new>

namespace gfx = dwen::gfx;

namespace {

class RendererTest : public GlContextFixture {
protected:
    void SetUp() override {
        GlContextFixture::SetUp();
        gfx::createSamplerStates();
    }
    void TearDown() override {
        renderer_.shutdown(); // also frees the sampler states
        GlContextFixture::TearDown();
    }

    // A screen record at (0, 0) covering the given window, as window creation would add it.
    gfx::Screen* addScreen(SDL_Window* window, std::int32_t width, std::int32_t height) {
        // The record is built in place in memory from the renderer's screen allocator at origin
        // (0, 0), with factor 1.0 and the SDL window id tying it to the window.
        void* block = zund::Allocator::Allocate(renderer_.screenAllocator(), sizeof(gfx::Screen),
                                                alignof(gfx::Screen), 0);
        auto* screen = new (block) gfx::Screen{0, 0, width, height, 1.0f, SDL_GetWindowID(window)};
        renderer_.screens.push_back(screen);
        return screen;
    }

    // Returns the GL scissor box as x, y, width, height, with y measured from the bottom of the
    // window.
    std::array<GLint, 4> scissorBox() const {
        std::array<GLint, 4> box{};
        glGetIntegerv(GL_SCISSOR_BOX, box.data());
        return box;
    }

    gfx::Renderer renderer_;
};

std::array<std::uint8_t, 4> PixelAt(const dwen::testing::RgbaImage& image, int x, int y) {
    // Pixels are stored row by row at 4 bytes each: pixel (x, y) starts at byte (y * width + x) *
    // 4.
    const std::uint8_t* pixel = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

} // namespace

TEST_F(RendererTest, ScissorBoxesAreClippedToTheScreenAndFlippedIntoTheWindow) {
    SDL_Window* screenWindow = SDL_CreateWindow("screen", 0, 0, 1280, 720, SDL_WINDOW_HIDDEN);
    ASSERT_NE(screenWindow, nullptr);
    addScreen(screenWindow, 1280, 720);
    renderer_.currentScreen = 0;

    // The box (-10, -10, 100, 100) is clipped to x 0..90 and y 0..90 counted from the top. Flipped
    // into GL's bottom-up space, y becomes 720 - 90 = 630.
    renderer_.setScissor(-10, -10, 100, 100);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(scissorBox(), (std::array<GLint, 4>{0, 630, 90, 90}));
    renderer_.setScissor(1200, 700, 200, 50); // past the right and bottom edges
    // The width is cut to 1280 - 1200 = 80 and the height to 720 - 700 = 20. The flipped y is 720
    // - 700 - 20 = 0.
    EXPECT_EQ(scissorBox(), (std::array<GLint, 4>{1200, 0, 80, 20}));

    // Pixel doubling: the window is twice the screen and so is the box.
    renderer_.windows.push_back(screenWindow);
    // Doubling works on the renderer's windows, so the window is registered first. The clipped 90
    // x 90 box becomes 180 x 180, and y becomes 1440 - 180 = 1260.
    renderer_.togglePixelDoubling();
    renderer_.setScissor(-10, -10, 100, 100);
    EXPECT_EQ(scissorBox(), (std::array<GLint, 4>{0, 1260, 180, 180}));

    // A render target takes boxes unchanged.
    gfx::RenderTarget target;
    renderer_.currentRenderTarget = &target;
    // With a render target current, even negative coordinates pass to GL without clipping or
    // flipping.
    renderer_.setViewport(-10, -10, 100, 100);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{-10, -10, 100, 100}));
    renderer_.currentRenderTarget = nullptr;
}

TEST_F(RendererTest, DefaultQuadIntoRenderTarget) {
    // The shaders come from temporary_/shaders, and the program binary cache goes straight into
    // temporary_.
    ASSERT_EQ(renderer_.initDefaultProgram((temporary_ + "/shaders").c_str(), temporary_.c_str()),
              zund::kResultSuccess);
    EXPECT_TRUE(std::filesystem::exists(temporary_ + "/default-program.bin"));
    // 4 vertices of 36 bytes each give the 144-byte default vertex buffer.
    EXPECT_EQ(renderer_.defaultLayout.stride, 36);
    EXPECT_EQ(renderer_.defaultVertexBuffer.size, 144u);
    EXPECT_EQ(renderer_.currentProgram, &renderer_.defaultProgram);
    ASSERT_NE(renderer_.defaultSamplerState, nullptr);
    EXPECT_EQ(renderer_.defaultSamplerState->minFilter, static_cast<GLenum>(GL_NEAREST));
    EXPECT_EQ(gfx::s_whiteTexture.format, gfx::kPixelFormatR8G8B8);

    gfx::RenderTarget target;
    target.width = 64;
    target.height = 64;
    ASSERT_EQ(target.create(), zund::kResultSuccess);
    target.bind();
    renderer_.currentRenderTarget = &target;
    renderer_.setViewport(0, 0, 64, 64);
    renderer_.setScissor(0, 0, 64, 64);
    // The clear colour in bytes is (0.2, 0.4, 0.6) * 255, which is (51, 102, 153), the values
    // expected outside the quad.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // Pixels 0..64 on both axes; the quad scaled to 32 and moved to (16, 16).
    const float projection[16] = {2.0f / 64, 0, 0, -1, 0, 2.0f / 64, 0, -1, 0, 0, 1, 0, 0, 0, 0, 1};
    const float modelView[16] = {32, 0, 0, 16, 0, 32, 0, 16, 0, 0, 1, 0, 0, 0, 0, 1};
    // The projection is handed over through renderer_.projection before bind, while the model-view
    // is set directly once the program is bound.
    std::copy(std::begin(projection), std::end(projection), renderer_.projection);
    ASSERT_EQ(gfx::Program::bind(renderer_, &renderer_.defaultProgram), zund::kResultSuccess);
    renderer_.defaultProgram.setUniformMatrix4(renderer_.modelViewLocation, modelView);
    glUniform1i(renderer_.defaultProgram.getUniformLocation("uTexUnit0"), 0);
    // The buffer must be bound before apply, because GL attribute pointers refer to whichever
    // array buffer is bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, renderer_.defaultVertexBuffer.name);
    renderer_.defaultLayout.apply();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gfx::s_whiteTexture.name);
    renderer_.defaultSamplerState->apply();
    // A 4-vertex strip is the whole buffer (144 / 36) drawn as two triangles.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const dwen::testing::RgbaImage image = dwen::testing::ReadFramebuffer(0, 0, 64, 64);
    EXPECT_EQ(PixelAt(image, 32, 32), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(image, 16, 16), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(image, 0, 0), (std::array<std::uint8_t, 4>{51, 102, 153, 255}));
    EXPECT_EQ(PixelAt(image, 15, 40), (std::array<std::uint8_t, 4>{51, 102, 153, 255}));
    EXPECT_EQ(PixelAt(image, 48, 48), (std::array<std::uint8_t, 4>{51, 102, 153, 255}));

    const auto golden = std::filesystem::absolute(TEST_SOURCE_ROOT "/engine/resources/render/tests/goldens/default_quad.png");
    // On a mismatch the comparison writes its output under temporary_/out, and its message is
    // shown with the failure.
    const auto comparison = dwen::testing::CompareWithGolden(image, golden.string(), temporary_ + "/out");
    EXPECT_TRUE(comparison.matches) << comparison.message;

    // The default framebuffer is rebound before the target it replaced is destroyed.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(renderer_.defaultFramebuffer));
    renderer_.currentRenderTarget = nullptr;
    EXPECT_EQ(target.destroy(), zund::kResultSuccess);
}

TEST_F(RendererTest, FailedDefaultProgramShutsTheRendererDown) {
    // With the fragment source gone, init reports kResultNotFound and undoes its work. The sampler
    // states are freed, and no program name is left.
    std::filesystem::remove(temporary_ + "/shaders/default.fsh");
    EXPECT_EQ(renderer_.initDefaultProgram((temporary_ + "/shaders").c_str(), temporary_.c_str()),
              zund::kResultNotFound);
    EXPECT_EQ(gfx::s_samplerStates, nullptr);
    EXPECT_EQ(renderer_.defaultProgram.program, gfx::kNoGlName);
}

TEST_F(RendererTest, ShutdownReleasesWhatInitMade) {
    ASSERT_EQ(renderer_.initDefaultProgram((temporary_ + "/shaders").c_str(), temporary_.c_str()),
              zund::kResultSuccess);
    // The names are captured first because shutdown resets the stored ones, as the white texture's
    // name going back to kNoGlName shows.
    const GLuint program = renderer_.defaultProgram.program;
    const GLuint buffer = renderer_.defaultVertexBuffer.name;
    const GLuint white = gfx::s_whiteTexture.name;
    EXPECT_EQ(renderer_.shutdown(), zund::kResultSuccess);
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_FALSE(glIsBuffer(buffer));
    EXPECT_FALSE(glIsTexture(white));
    EXPECT_EQ(gfx::s_whiteTexture.name, gfx::kNoGlName);
    EXPECT_EQ(gfx::s_samplerStates, nullptr);
    EXPECT_EQ(renderer_.defaultVertexBuffer.cpuCopy, nullptr);
}

TEST_F(RendererTest, ReleaseQueueFreesBuffersAndDeletesTexturesOnFlush) {
    gfx::TextureReleaseQueue queue;
    // The capacity is 2 textures: kNoGlName takes a slot, so a third texture is refused with
    // kResultOutOfMemory.
    ASSERT_EQ(queue.create(nullptr, 2), zund::kResultSuccess);
    gfx::Texture texture;
    // Passing null pixel data only allocates the 2 x 2 storage.
    ASSERT_EQ(texture.upload(2, 2, gfx::kPixelFormatR8G8B8A8, nullptr), zund::kResultSuccess);
    EXPECT_EQ(queue.queueTexture(texture.name), zund::kResultSuccess);
    EXPECT_EQ(queue.queueTexture(gfx::kNoGlName), zund::kResultSuccess);
    EXPECT_EQ(queue.queueTexture(1), zund::kResultOutOfMemory); // full
    // Pixel blocks have their own list, which flush frees, just as it deletes the queued textures
    // and empties both counts.
    EXPECT_EQ(queue.queuePixels(zund::Allocator::Allocate(zund::g_globalAllocator, 64, 16, 0)),
              zund::kResultSuccess);
    queue.flush();
    EXPECT_FALSE(glIsTexture(texture.name));
    EXPECT_EQ(queue.textureCount(), 0u);
    EXPECT_EQ(queue.pixelCount(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    queue.destroy();
}
