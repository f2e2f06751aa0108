/*
 * Checks the GL texture and render-target code against the live context that the fixture supplies.
 * The first two tests drive Texture through upload, commit and release. They check which pixel
 * formats get a GL texture and what state each path leaves behind. The other two have RenderTarget
 * build, and then destroy, a power-of-two texture with a framebuffer, or fail and leave no GL
 * names. Every case builds a fresh object, and GL itself is queried with glIsTexture and
 * glIsFramebuffer rather than trusting the stored names.
 */
#include "engine/resources/render/RenderTarget.h"
#include "engine/resources/render/Texture.h"

#include "engine/resources/render/tests/GlContextFixture.h"

using namespace dwen::gfx;

namespace {

// An empty subclass that gives the tests their own suite name while reusing the fixture's context
// setup.
class TextureUpload : public GlContextFixture {};

} // namespace

TEST_F(TextureUpload, FormatsOutsideTheUploadTableMakeNoGlTexture) {
    struct Case {
        std::int32_t format;
        zund::Result expected;
    };
    // Only the five colour formats are expected to upload. The alpha, depth and None formats are
    // expected to be refused, and so is the bare value 10, which has no named constant.
    const Case cases[] = {
        {kPixelFormatR4G4B4A4, zund::kResultSuccess}, {kPixelFormatR5G6B5, zund::kResultSuccess},
        {kPixelFormatR5G5B5A1, zund::kResultSuccess}, {kPixelFormatR8G8B8, zund::kResultSuccess},
        {kPixelFormatR8G8B8A8, zund::kResultSuccess}, {kPixelFormatA8, kResultGraphicsFailure},
        {kPixelFormatZ24S8, kResultGraphicsFailure},  {kPixelFormatZ32, kResultGraphicsFailure},
        {kPixelFormatNone, kResultGraphicsFailure},   {10, kResultGraphicsFailure},
    };
    for (const Case& c : cases) {
        Texture texture;
        // Null pixels are passed so that only the allocation of a 4 x 4 texture is exercised. The
        // format is streamed so that a failing row names itself.
        EXPECT_EQ(texture.upload(4, 4, c.format, nullptr), c.expected) << c.format;
        if (zund::IsSuccess(c.expected)) {
            EXPECT_TRUE(glIsTexture(texture.name)) << c.format;
            EXPECT_EQ(texture.format, c.format);
            EXPECT_EQ(texture.width, 4);
        } else {
            // On refusal the texture must hold no GL name and report format None, so nothing
            // downstream can mistake it for an uploaded one.
            EXPECT_EQ(texture.name, kNoGlName) << c.format;
            EXPECT_EQ(texture.format, kPixelFormatNone) << c.format;
        }
        // The name is saved first because release resets texture.name, and the saved value is
        // needed to ask GL whether the object was really deleted.
        const GLuint name = texture.name;
        // Release is expected to succeed even for a texture that never got a GL name.
        EXPECT_EQ(texture.release(), zund::kResultSuccess);
        EXPECT_EQ(texture.name, kNoGlName);
        if (name != kNoGlName) {
            EXPECT_FALSE(glIsTexture(name)) << c.format;
        }
    }
    // The error flag is read once, after every row, so a GL error left set by any row, refused
    // ones included, fails the test here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureUpload, CommitFreesThePixelsUnlessKept) {
    // Both branches run: with keep false, commit must drop the CPU copy; with keep true, it must
    // leave it in place.
    for (const bool keep : {false, true}) {
        Texture texture;
        // The 16 bytes cover the 2 x 2 RGBA8 image set below, at four bytes per pixel.
        auto* pixels =
            static_cast<std::uint8_t*>(zund::Allocator::Allocate(zund::g_globalAllocator, 16, 16, 0));
        std::fill(pixels, pixels + 16, 0x80);
        // The test never frees this buffer, and pixels is expected to be null after release, so
        // the texture takes charge of it.
        texture.adoptPixels(pixels);
        texture.width = 2;
        texture.height = 2;
        texture.format = kPixelFormatR8G8B8A8;
        // A non-default uScale lets the check after release show that the scale is left untouched.
        texture.uScale = 0.5f;
        EXPECT_EQ(texture.commit(keep), zund::kResultSuccess);
        EXPECT_TRUE(glIsTexture(texture.name));
        EXPECT_EQ(texture.pixels != nullptr, keep);
        texture.release();
        // Release clears the pixels even in the keep case, and it also resets the size.
        EXPECT_EQ(texture.pixels, nullptr);
        EXPECT_EQ(texture.width, 0);
        EXPECT_FLOAT_EQ(texture.uScale, 0.5f); // the scales survive a release
    }
    // A failed upload still frees the pixels when they are not kept.
    Texture alpha;
    // The requested 4 bytes match one byte per pixel of the 2 x 2 A8 image.
    alpha.adoptPixels(
        static_cast<std::uint8_t*>(zund::Allocator::Allocate(zund::g_globalAllocator, 4, 16, 0)));
    alpha.width = 2;
    alpha.height = 2;
    alpha.format = kPixelFormatA8;
    // A8 is one of the formats the first test shows being refused, so the commit fails.
    EXPECT_EQ(alpha.commit(false), kResultGraphicsFailure);
    EXPECT_EQ(alpha.pixels, nullptr);
}

TEST_F(TextureUpload, RenderTargetsGetPowerOfTwoTexturesWithScaledCoordinates) {
    struct Case {
        std::int32_t width, height;
        std::int32_t textureWidth, textureHeight;
        float uScale, vScale;
    };
    // Each dimension rounds up to a power of two, and each scale is size / texture size. For
    // example, 300 x 200 gives 512 x 256, so uScale is 300 / 512 = 0.5859375 and vScale is 200 /
    // 256 = 0.78125. A zero width still gets a 1-wide texture with uScale 0, and sizes that are
    // already powers of two keep a scale of 1.
    const Case cases[] = {
        {300, 200, 512, 256, 0.5859375f, 0.78125f},
        {0, 1, 1, 1, 0.0f, 1.0f},
        {1, 64, 1, 64, 1.0f, 1.0f},
        {65, 3, 128, 4, 65.0f / 128.0f, 0.75f},
    };
    for (const Case& c : cases) {
        RenderTarget target;
        target.width = c.width;
        target.height = c.height;
        // ASSERT ends the test here because every later check reads objects that exist only after
        // a successful create.
        ASSERT_EQ(target.create(), zund::kResultSuccess) << c.width << "x" << c.height;
        EXPECT_EQ(target.texture.width, c.textureWidth);
        EXPECT_EQ(target.texture.height, c.textureHeight);
        EXPECT_FLOAT_EQ(target.texture.uScale, c.uScale);
        EXPECT_FLOAT_EQ(target.texture.vScale, c.vScale);
        EXPECT_TRUE(glIsFramebuffer(target.framebuffer));
        const GLuint framebuffer = target.framebuffer;
        // Destroy must delete the framebuffer in GL and also reset both the framebuffer and
        // depth-renderbuffer names.
        EXPECT_EQ(target.destroy(), zund::kResultSuccess);
        EXPECT_FALSE(glIsFramebuffer(framebuffer));
        EXPECT_EQ(target.framebuffer, kNoGlName);
        EXPECT_EQ(target.depthRenderbuffer, kNoGlName);
    }
}

TEST_F(TextureUpload, RenderTargetsThatCannotBeMadeFailAndLeaveNothing) {
    GLint largest = 0;
    // The driver's limit is queried so that largest + 1 is one past what this context accepts.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {-1, 4}, {4, -5}, {largest + 1, 4}, {4, largest + 1}};
    // Negative sizes and oversize sizes in either dimension must fail, and every name must stay
    // kNoGlName, so a failed create leaves no partly built framebuffer, texture or depth buffer.
    for (const auto& [width, height] : sizes) {
        RenderTarget target;
        target.width = width;
        target.height = height;
        EXPECT_EQ(target.create(), kResultGraphicsFailure) << width << "x" << height;
        EXPECT_EQ(target.framebuffer, kNoGlName);
        EXPECT_EQ(target.texture.name, kNoGlName);
        EXPECT_EQ(target.depthRenderbuffer, kNoGlName);
    }
}
