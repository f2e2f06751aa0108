/*
 * Tests texture-type resources against a live GL context: images whose format follows their path
 * ending or meta block, raw pixel uploads, render targets sized from JSON files, and the Lua
 * readers for image metadata and string tables. The TextureResources fixture opens a GL window
 * before registering the texture factories. It destroys the resource manager before closing that
 * window, so GL objects are deleted while the context exists. Its load() requests a named entry
 * and pumps until Ready or a nonzero load result, and object<T>() casts the entry's current
 * resource. LuaImageMeta runs Lua chunks that call two registered C functions, which store into
 * static fields the tests then read.
 */
#include "engine/resources/ImageResource.h"
#include "engine/resources/LuaResourceOptions.h"
#include "engine/resources/RenderTargetResource.h"
#include "engine/resources/TextureResourceFactories.h"
#include "engine/resources/render/tests/GlContextFixture.h"
#include "engine/resources/tests/ResourceFixture.h"

#include <lua.hpp>

namespace dwen {
namespace {

// A 2 x 1 bottom-up 32-bit TGA: left pixel B1 G2 R3 A4, right pixel B5 G6 R7 A8.
std::string TgaFile() {
    // An 18-byte TGA header: byte 2 = 2 means uncompressed true colour, bytes 12 and 14 are the
    // low bytes of width 2 and height 1, and byte 16 is 32 bits per pixel; byte 17 stays 0, which
    // means a bottom-up origin.
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = 2;
    file[14] = 1;
    file[16] = 32;
    // Pixel data follows straight after the header, in BGRA order, left pixel first.
    file += std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    return file;
}

class TextureResources : public testing::ResourceTest {
protected:
    void SetUp() override {
        testing::ResourceTest::SetUp();
        const std::string failure = gl_.open();
        // open() returns an empty string on success and the reason for failure otherwise.
        ASSERT_TRUE(failure.empty()) << failure;
        ASSERT_EQ(registerTextureResourceFactories(zund::g_globalAllocator), 0u);
    }
    void TearDown() override {
        // Unload the GL objects while the context lives.
        destroyResourceManager();
        gl_.close();
        testing::ResourceTest::TearDown();
    }

    // Requests the resource (its object exists from then on until a failed load drops it).
    void request(const char* name) { EXPECT_EQ(manager().requestResource(id(name), nullptr), 0u); }
    // Requests the resource and pumps until it is ready or its load failed; the entry's last load result.
    zund::Result load(const char* name) {
        ResourceEntry* found = entry(name);
        // An id not in the loaded database returns kResultNoEntry without being requested.
        if (found == nullptr) {
            return kResultNoEntry;
        }
        request(name);
        EXPECT_TRUE(
            pumpUntil([&] { return found->state == ResourceState::Ready || found->lastLoadResult != 0; }));
        return found->lastLoadResult;
    }
    // Null when the entry has no object yet, or when its object is of another type.
    template <class T> T* object(const char* name) { return dynamic_cast<T*>(entry(name)->resource); }

    GlWindow gl_;
};

TEST_F(TextureResources, FileFormatFollowsTheExactEnding) {
    // The same bytes under .tga and .TGA, to show that the ending match is case-sensitive.
    write("a.tga", TgaFile());
    write("b.TGA", TgaFile());
    write("c.jpeg", "not decoded");
    write("target.json", R"({"width": 300, "height": 200})");
    ASSERT_EQ(loadDatabase(R"json({"resources": [
        {"id": "a", "type": "TextureResource", "path": "a.tga", "groupId": "a"},
        {"id": "b", "type": "TextureResource", "path": "b.TGA", "groupId": "b"},
        {"id": "c", "type": "TextureResource", "path": "c.jpeg", "groupId": "c"},
        {"id": "t", "type": "RenderTargetResource", "path": "target.json", "groupId": "t"}
      ], "resourceGroups": [
        {"id": "a", "resourceCount": 1, "minRefCount": 0}, {"id": "b", "resourceCount": 1, "minRefCount": 0},
        {"id": "c", "resourceCount": 1, "minRefCount": 0}, {"id": "t", "resourceCount": 1, "minRefCount": 0}]})json"),
              0u);

    ASSERT_EQ(load("a"), 0u);
    auto* image = object<ImageResource>("a");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->metadata().fileFormat, ImageFileFormat::TGA);
    EXPECT_EQ(image->getSize().width, 2);
    // The upload made a GL texture, and with keepOnCpuAfterUpload unset no pixel copy remains.
    EXPECT_TRUE(glIsTexture(image->getTexture().name));
    EXPECT_EQ(image->getTexture().pixels, nullptr); // not kept
    // Preset to 0.25, so the check below shows that sampling without kept pixels left color
    // untouched.
    gfx::Color color{0.25f, 0.25f, 0.25f, 0.25f};
    image->samplePixel(0.0f, 0.0f, color);
    EXPECT_FLOAT_EQ(color.r, 0.25f);

    // Capital letters keep PNG, and the TGA data then fails in the PNG decoder.
    request("b");
    // Requesting alone creates the object, so its metadata can be read before the load runs.
    ASSERT_NE(object<ImageResource>("b"), nullptr);
    EXPECT_EQ(object<ImageResource>("b")->metadata().fileFormat, ImageFileFormat::PNG);
    EXPECT_EQ(load("b"), gfx::kResultImageDecodeFailure);
    EXPECT_EQ(load("c"), gfx::kResultUnsupported);

    ASSERT_EQ(load("t"), 0u);
    auto* target = object<RenderTargetResource>("t");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getSize().width, 300);
    EXPECT_EQ(target->getSize().height, 200);
    // 300 x 200 rounds up to powers of two, 512 x 256, and the scales give the used part: 300/512
    // = 0.5859375 and 200/256 = 0.78125.
    EXPECT_EQ(target->getTexture().width, 512);
    EXPECT_EQ(target->getTexture().height, 256);
    EXPECT_FLOAT_EQ(target->getTexture().uScale, 0.5859375f);
    EXPECT_FLOAT_EQ(target->getTexture().vScale, 0.78125f);
    EXPECT_TRUE(glIsFramebuffer(target->renderTarget().framebuffer));
}

TEST_F(TextureResources, MetaBlocksAndRawPixels) {
    write("a.tga", TgaFile());
    write("raw.bin", std::string("\x10\x20\x30\x40\x50\x60\x70\x80", 8));
    write("short.bin", std::string("\x10\x20\x30", 3));
    // Reloads a database whose single image entry carries the given meta block.
    auto database = [&](const std::string& meta) {
        return loadDatabase(
            R"json({"resources": [
            {"id": "i", "type": "TextureResource", "path": "a.tga", "groupId": "g", "meta": )json" +
            meta + R"json(}], "resourceGroups": [{"id": "g", "resourceCount": 1, "minRefCount": 0}]})json");
    };
    struct Case {
        const char* meta;
        zund::Result expected;
    };
    // Only the "Linux" block is read. An "Other" block, or a Linux block of type GIF, keeps the
    // format guessed from the path. Inside a RAW block, an unknown format name gives 0x80000004, a
    // missing mipmapCount gives 0x8064000d, and a numeric format or a negative mipmapCount gives
    // 0x8064000e.
    const Case cases[] = {
        {R"({"Other": {}})", 0},
        {R"({"Linux": {"type": "RAW", "format": "R8G8B8X8", "width": 1, "height": 1, "mipmapCount": 0}})",
         0x80000004},
        {R"({"Linux": {"type": "RAW", "format": "R8G8B8A8", "width": 1, "height": 1}})", 0x8064000d},
        {R"({"Linux": {"type": "RAW", "format": 4, "width": 1, "height": 1, "mipmapCount": 0}})", 0x8064000e},
        {R"({"Linux": {"type": "RAW", "format": "R8G8B8A8", "width": 1, "height": 1, "mipmapCount": -1}})",
         0x8064000e},
        {R"({"Linux": {"type": "GIF"}})", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(database(c.meta), c.expected) << c.meta;
        if (c.expected == 0) {
            auto* metadata = dynamic_cast<ImageResourceMetaData*>(entry("i")->metadata);
            ASSERT_NE(metadata, nullptr) << c.meta;
            EXPECT_EQ(metadata->fileFormat, ImageFileFormat::TGA) << c.meta; // guessed from the path
        }
    }

    // Raw pixels, kept for sampling.
    ASSERT_EQ(loadDatabase(R"json({"resources": [
        {"id": "raw", "type": "TextureResource", "path": "raw.bin", "groupId": "g1", "meta": {"Linux":
          {"type": "RAW", "format": "R8G8B8A8", "width": 2, "height": 1, "mipmapCount": 1, "keepOnCpuAfterUpload": true}}},
        {"id": "short", "type": "TextureResource", "path": "short.bin", "groupId": "g2", "meta": {"Linux":
          {"type": "RAW", "format": "R8G8B8", "width": 2, "height": 1, "mipmapCount": 0}}}
      ], "resourceGroups": [{"id": "g1", "resourceCount": 1, "minRefCount": 0},
                            {"id": "g2", "resourceCount": 1, "minRefCount": 0}]})json"),
              0u);
    // raw.bin holds two RGBA pixels, kept on the CPU because keepOnCpuAfterUpload is true, so they
    // can be sampled.
    ASSERT_EQ(load("raw"), 0u);
    auto* raw = object<ImageResource>("raw");
    EXPECT_EQ(raw->metadata().mipmapCount, 1u);
    EXPECT_TRUE(glIsTexture(raw->getTexture().name));
    gfx::Color color{};
    // u = 1.0 picks the second pixel, whose r and a are 0x50 and 0x80 over 255.
    raw->samplePixel(1.0f, 0.0f, color);
    EXPECT_FLOAT_EQ(color.r, 0x50 / 255.0f);
    EXPECT_FLOAT_EQ(color.a, 0x80 / 255.0f);
    // Fewer bytes than 2 x 1 x 3: GL would read past the buffer.
    EXPECT_EQ(load("short"), zund::kResultInvalidArgument);
}

TEST_F(TextureResources, RenderTargetFilesAndSizesThatCannotBeMade) {
    // Each file fails a different check (broken JSON, a missing width, a string width, a negative
    // width), while a zero width is accepted.
    write("bad.json", "{width: 3");
    write("nowidth.json", R"({"height": 4})");
    write("text.json", R"({"width": "4", "height": 4})");
    write("negative.json", R"({"width": -4, "height": 4})");
    write("zero.json", R"({"width": 0, "height": 1})");
    std::string resources;
    std::string groups;
    for (const char* name : {"bad", "nowidth", "text", "negative", "zero"}) {
        resources += std::string(resources.empty() ? "" : ",") + R"({"id": ")" + name +
                     R"(", "type": "RenderTargetResource", "path": ")" + name + R"(.json", "groupId": ")" +
                     name + R"("})";
        groups += std::string(groups.empty() ? "" : ",") + R"({"id": ")" + name +
                  R"(", "resourceCount": 1, "minRefCount": 0})";
    }
    ASSERT_EQ(loadDatabase(R"({"resources": [)" + resources + R"(], "resourceGroups": [)" + groups + "]}"),
              0u);
    // Parse failures come back as the entry's load result: 0x8064000c, 0x8064000d and 0x8064000e
    // in turn.
    EXPECT_EQ(load("bad"), 0x8064000cu);
    EXPECT_EQ(load("nowidth"), 0x8064000du);
    EXPECT_EQ(load("text"), 0x8064000eu);
    // A failing finish is the pump step's result; the entry loses its object.
    request("negative");
    // Every pump step's result is kept: the failing finish can come in any of them.
    zund::Result finish = 0;
    // Stops at a failing step, at Ready or after 200000 steps, sleeping 50 microseconds only after
    // the first 100.
    for (int i = 0; i < 200000 && !zund::IsFailure(finish) && entry("negative")->state != ResourceState::Ready; ++i) {
        finish = manager().update();
        if (i > 100) {
            usleep(50);
        }
    }
    // A negative width passes the parse and fails only when the GL target is made.
    EXPECT_EQ(finish, gfx::kResultGraphicsFailure);
    // The failed finish leaves the entry without an object.
    EXPECT_EQ(entry("negative")->resource, nullptr);
    ASSERT_EQ(load("zero"), 0u);
    // A zero width still makes a target, with a texture 1 wide.
    EXPECT_EQ(object<RenderTargetResource>("zero")->getTexture().width, 1);
}

// Runs the chunk with two C functions: readMeta (reads argument 3) and readOptions (reads argument 2).
class LuaImageMeta : public ::testing::Test {
protected:
    void SetUp() override {
        // Sets the global allocator to the default for each test; TearDown clears it again.
        zund::g_globalAllocator = zund::g_defaultAllocator;
        state_ = luaL_newstate();
        luaL_openlibs(state_);
        // Captureless lambdas convert to lua_CFunction, so results go to the static fields rather
        // than to the fixture object.
        lua_register(state_, "readMeta", [](lua_State* state) -> int {
            s_metadata.readFromLua(state);
            return 0;
        });
        lua_register(state_, "readOptions", [](lua_State* state) -> int {
            s_options = lua::readStringTable(state);
            return 0;
        });
    }
    void TearDown() override {
        lua_close(state_);
        // Clears the options so one test's map doesn't reach the next; s_metadata is left as it
        // is.
        s_options = {};
        zund::g_globalAllocator = nullptr;
    }
    // "" when the chunk ran, else the error message.
    std::string run(const char* chunk) {
        // luaL_dostring returns nonzero on a compile or runtime error and leaves the message on
        // top of the stack, which is popped after it is copied.
        if (luaL_dostring(state_, chunk) == 0) {
            return "";
        }
        std::string message = lua_tostring(state_, -1);
        lua_pop(state_, 1);
        return message;
    }

    lua_State* state_ = nullptr;
    // Static so the C functions can reach them; inline static defines them inside the class.
    inline static ImageResourceMetaData s_metadata;
    inline static Map<String, String> s_options;
};

TEST_F(LuaImageMeta, TablesAreReadOverTheDefaults) {
    ASSERT_EQ(run(R"(readMeta(nil, nil, {Linux = {type = "RAW", format = "R5G6B5", width = 3.7, height = 2,
                                                  mipmapCount = 1, keepOnCpuAfterUpload = true}}))"),
              "");
    EXPECT_EQ(s_metadata.fileFormat, ImageFileFormat::RAW);
    EXPECT_EQ(s_metadata.pixelFormat, gfx::kPixelFormatR5G6B5);
    // A width of 3.7 is stored as 3.
    EXPECT_EQ(s_metadata.width, 3);
    EXPECT_TRUE(s_metadata.keepOnCpuAfterUpload);

    ASSERT_EQ(run(R"(readMeta(nil, nil, {Linux = {type = "TGA", keepOnCpuAfterUpload = 1}}))"), "");
    EXPECT_EQ(s_metadata.fileFormat, ImageFileFormat::TGA);
    EXPECT_FALSE(s_metadata.keepOnCpuAfterUpload); // only the boolean true keeps
    // An empty table gives the defaults, PNG and no pixel format, so each call reads over the
    // defaults rather than over the previous result.
    ASSERT_EQ(run(R"(readMeta(nil, nil, {}))"), "");
    EXPECT_EQ(s_metadata.fileFormat, ImageFileFormat::PNG);
    EXPECT_EQ(s_metadata.pixelFormat, gfx::kPixelFormatNone);

    // A non-table argument, an unknown format name, a missing mipmapCount and a string width each
    // raise a Lua error that carries the same message.
    for (const char* bad :
         {"readMeta(nil, nil, 5)", R"(readMeta(nil, nil, {Linux = {type = "RAW", format = "Q8"}}))",
          R"(readMeta(nil, nil, {Linux = {type = "RAW", format = "A8", width = 1, height = 1}}))",
          R"(readMeta(nil, nil, {Linux = {type = "RAW", format = "A8", width = "1", height = 1,
                                                            mipmapCount = 0}}))"}) {
        EXPECT_NE(run(bad).find("invalid image meta data format"), std::string::npos) << bad;
    }
}

TEST_F(LuaImageMeta, StringTablesConvertKeysAndValues) {
    // Keys and values of any type become strings: the number key 2 becomes "2", 3.5 becomes "3.5"
    // and true becomes "true".
    ASSERT_EQ(run(R"(readOptions(nil, {filter = "linear", [2] = 3.5, flag = true}))"), "");
    EXPECT_EQ(s_options.size(), 3u);
    EXPECT_EQ(s_options["filter"], "linear");
    EXPECT_EQ(s_options["2"], "3.5");
    EXPECT_EQ(s_options["flag"], "true");
    // A string in place of the table raises Lua's standard argument error for position 2.
    EXPECT_NE(run("readOptions(nil, 'x')").find("bad argument #2"), std::string::npos);
}

} // namespace
} // namespace dwen
