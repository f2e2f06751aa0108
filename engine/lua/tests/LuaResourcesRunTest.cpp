/*
 * Runs the engine on a boot package whose start-up script loads images, a raw file, fonts and a
 * sound by path from a temporary directory, passed to it in DWEN_TEST_DIR. On each frame the
 * callback calls the Lua function poll, which returns false until every linked resource has
 * loaded. It then records what the script saw as key=value lines in out.txt and returns true. The
 * test quits the application, reads the file back and compares each key with an expected table.
 */
#include "engine/lua/ScriptRunner.h"
#include "engine/testing/BootPackage.h"
#include "engine/testing/ImageComparison.h"
#include "engine/testing/MainRunner.h"
#include "platform/audio/tests/WavWriter.h"
#include "tools/fontbake/FontFileWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace dwen {
namespace {

// The start-up script takes images, a raw resource and fonts by path; poll() runs once per drawn frame
// until the linked image has loaded, then writes what the scripts saw as "key=value" lines.
constexpr const char* kScript = R"(
local dir = os.getenv('DWEN_TEST_DIR')
local lines = {}
local function put(key, ...) lines[#lines + 1] = key .. '=' .. table.concat({...}, ',') end
local function byte(v) return tostring(math.floor(v * 255 + 0.5)) end

img = getImageFromPath(dir .. '/a.png')
put('class', tostring(getmetatable(img) == TextureResource))
put('link', img:link())
put('screen99', getScreenSize(99))
put('noComponent', tostring(createComponentFromType(14)))
local f1, f2 = getFontFromPath(dir .. '/f.fnt'), getFontFromPath(dir .. '/F.FNT')
put('fontSame', tostring(f1 == f2), tostring(rawequal(f1, f2)))
put('fontCreated', tostring(createFontFromPath(dir .. '/f.fnt') == createFontFromPath(dir .. '/f.fnt')))
raw = createRawResourceFromPath(dir .. '/raw.bin')
put('rawClass', tostring(getmetatable(raw) == RawResource))
put('rawLink', raw:link())
local ok, message = pcall(getImageFromPathAdvanced, dir .. '/a.png', {}, {Linux = {type = 'RAW'}})
put('badMeta', tostring(ok), tostring(message:find('invalid image meta data format', 1, true) ~= nil))
kept = getImageFromPathAdvanced(dir .. '/b.png', {}, {Linux = {keepOnCpuAfterUpload = true}})
kept:link()
font = createFontFromPath(dir .. '/m.fnt')
font:link()
sound = createSoundFromPath(dir .. '/two-seconds.wav')
put('soundBefore', sound:link(), SoundResource.getLength ~= nil and 'methods' or 'none')
frames = 0

function poll()
  frames = frames + 1
  if not (img:isLoaded() and kept:isLoaded() and raw:isLoaded() and font:isLoaded() and sound:isLoaded()) then return false end
  put('sound', sound:getLength(), sound:getSampleCount(), sound:getSampleRate())
  put('font', font:getLineHeight(), font:getBaselineOffset(), font:getSpaceSize())
  put('frames', tostring(frames > 0))
  put('size', img:getSize())
  put('noCopy', img:getPixel(0, 0))
  put('last', byte(select(1, kept:getPixel(1, 1))), byte(select(2, kept:getPixel(1, 1))),
      byte(select(3, kept:getPixel(1, 1))), byte(select(4, kept:getPixel(1, 1))))
  local r, g, b, a = ImageResource.getPixel(kept, -3, 0.5)
  put('column0row1', byte(r), byte(g), byte(b), byte(a))
  put('content', tostring(raw:getContent() == 'x\0\0y'))
  local ok, message = pcall(TextureResource.getSize, raw)
  put('notTexture', tostring(ok), tostring(message:find('invalid resource type, expected 1 (TextureResource)', 1, true) ~= nil))
  put('reloadCase', ImageResource.reloadFromFile(img, dir .. '/a.PNG'))
  put('reloadMem', ImageResource.reloadFromFile(img, 'mem://x.png'))
  put('reloadBroken', ImageResource.reloadFromFile(img, dir .. '/bad.png'), img:getSize())
  put('reloadPng', ImageResource.reloadFromFile(img, dir .. '/b.png'), img:getSize())
  local out = io.open(dir .. '/out.txt', 'w')
  out:write(table.concat(lines, '\n'), '\n')
  out:close()
  return true
end
)";

// Parses "key=value" lines; a line without '=' becomes a key with an empty value, and a repeated
// key keeps its last value.
std::map<std::string, std::string> readValues(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t equals = line.find('=');
        values[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
    }
    return values;
}

TEST(LuaResources, LoadByPath) {
    char pattern[] = "/tmp/dwen-lua-resources-XXXXXX";
    // mkdtemp replaces the X's in pattern in place and returns the created directory.
    const std::string directory = mkdtemp(pattern);
    // 2 x 2 RGBA, rows top first; the last pixel is half transparent.
    testing::RgbaImage image{2, 2, {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 200}};
    ASSERT_TRUE(testing::WritePng(directory + "/a.png", image));
    ASSERT_TRUE(testing::WritePng(directory + "/b.png", image));
    // The upper-case copy serves the reloadCase row, which reloads through a path that differs
    // only in case.
    std::filesystem::copy_file(directory + "/a.png", directory + "/a.PNG");
    // The explicit length of 4 keeps both zero bytes; the script compares getContent with
    // 'x\0\0y'.
    std::ofstream(directory + "/raw.bin", std::ios::binary) << std::string("x\0\0y", 4);
    // A file with a picture name but no image data, used for reloadBroken.
    std::ofstream(directory + "/bad.png", std::ios::binary) << "not a picture";
    // Line height 20, baseline 16, space advance 5.
    fontbake::DescriptionWriter description;
    description.common(20, 16);
    description.chars({{65, 0, 0, 1, 1, 0, 0, 3}, {32, 0, 0, 0, 0, 0, 0, 5}});
    // The font file pairs the description with a 1 x 1 white page image.
    const fontbake::Bytes font = fontbake::fontFile(description.bytes(), fontbake::whitePng({255}, 1, 1));
    std::ofstream(directory + "/m.fnt", std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    // 44,100 mono samples at 22,050 Hz: two seconds.
    platform::audio::testing::WavSpec wav;
    wav.sampleRate = 22050;
    // 44100 samples at 22050 Hz make the 2-second length the sound row expects.
    wav.data = platform::audio::testing::Samples16(std::vector<std::int16_t>(44100, 100));
    const std::vector<std::uint8_t> wavBytes = platform::audio::testing::BuildWav(wav);
    std::ofstream(directory + "/two-seconds.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wavBytes.data()), static_cast<std::streamsize>(wavBytes.size()));
    const std::string package = directory + "/package";
    // The package lies inside the directory, so remove_all deletes both.
    testing::InstallBootPackage(package, kScript, "Scene");

    ::setenv("DWEN_TEST_DIR", directory.c_str(), 1);
    int frames = 0;
    bool done = false;
    const auto run = testing::RunMain({"--bootapp=" + package}, [&](Application&) {
        lua_State* state = g_scriptRunner->state;
        // The script runner may not have a state on the first frames, and polling stops once done
        // is set.
        if (!done && state != nullptr) {
            lua_getglobal(state, "poll");
            if (lua_pcall(state, 0, 1, 0) == 0) {
                done = lua_toboolean(state, -1) != 0;
            } else {
                // A Lua error in poll counts as a failure and stops further polling.
                ADD_FAILURE() << lua_tostring(state, -1);
                done = true;
            }
            lua_pop(state, 1);
        }
        // The application quits once poll is done or after 600 frames. Setting frames far below
        // zero keeps the condition false from then on, so PushQuit is sent only once.
        if ((done || ++frames == 600) && frames >= 0) {
            frames = -1000000;
            testing::PushQuit();
        }
    });
    ::unsetenv("DWEN_TEST_DIR");
    // The values are read before the directory is removed.
    const auto values = readValues(directory + "/out.txt");
    std::filesystem::remove_all(directory);

    EXPECT_EQ(run.status, 0) << run.output;
    // done stays false if poll never returned true within the 600 frames.
    ASSERT_TRUE(done) << "the linked images never loaded";
    // The byte helper scales channels back to 0..255, so "last" equals the fourth written pixel.
    // getPixel at (-3, 0.5) lands on column 0 of row 1, the third pixel. img was not kept on the
    // CPU, so its getPixel reads zeros. The two sound numbers give 44100 / 22050 = 2 seconds.
    const std::map<std::string, std::string> expected = {
        {"class", "true"},
        {"link", "0"},
        {"screen99", "0,0"},
        {"noComponent", "nil"},
        {"fontSame", "true,false"},
        {"fontCreated", "false"},
        {"rawClass", "true"},
        {"rawLink", "0"},
        {"badMeta", "false,true"},
        {"frames", "true"},
        {"size", "2,2"},
        {"noCopy", "0,0,0,0"},
        {"last", "100,110,120,200"},
        {"column0row1", "70,80,90,255"},
        {"content", "true"},
        {"notTexture", "false,true"},
        {"reloadCase", "2147483653"},
        {"reloadMem", "2147483652"},
        {"reloadBroken", "2154037258,2,2"},
        {"reloadPng", "0,2,2"},
        {"font", "20,16,5"},
        {"soundBefore", "0,methods"},
        {"sound", "2,44100,22050"},
    };
    // Each key reports its own mismatch, or "(missing)" if poll never wrote it.
    for (const auto& [key, value] : expected) {
        const auto found = values.find(key);
        EXPECT_TRUE(found != values.end() && found->second == value)
            << key << ": " << (found != values.end() ? found->second : "(missing)") << ", expected " << value;
    }
}

} // namespace
} // namespace dwen
