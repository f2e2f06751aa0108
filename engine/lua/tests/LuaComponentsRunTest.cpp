// Components made by the start-up script of a package in the running program. A label with the baked
// font and a localized id, wrapped at 200 pixels at text scale 2, switches from English to French: one
// frame later its text is the French string, laid out on two lines, and drawn as two lines of ink inside
// its box.
#include "engine/app/Application.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/testing/BootPackage.h"
#include "engine/testing/ImageComparison.h"
#include "engine/testing/MainRunner.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace dwen {
namespace {

// The chunk's first result as text, or "error: <message>".
std::string componentRunLua(lua_State* state, const std::string& chunk) {
    if (luaL_dostring(state, chunk.c_str()) != 0) {
        std::string error = std::string("error: ") + lua_tostring(state, -1);
        lua_settop(state, 0);
        return error;
    }
    std::string result = lua_gettop(state) > 0 && lua_isstring(state, 1) ? lua_tostring(state, 1) : "";
    lua_settop(state, 0);
    return result;
}

// Start-up script: a camera and a label under the world root; the label's checks (or the script's error)
// go to `report`, and switchLanguage() moves everything to French.
constexpr const char* kLabelStartScript = R"(
local ok, err = pcall(function()
report = {}
local function note(key, ...)
  local parts = {}
  for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
  report[#report + 1] = key .. '=' .. table.concat(parts, ',')
end

local font = getFontFromPath('fonts/dejavu-sans-24.font')
local raw = getRawResourceFromPath('text/en/strings.json')
font:link()
raw:link()
Resource.synchronize()

local cameraNode = WorldNode.create()
cameraNode:attachToWorld()
local camera = CameraComponent.create()
camera:setTargetScreen(0)
camera:setClearScreen(true)
cameraNode:attachComponent(camera)

labelNode = WorldNode.create()
labelNode:attachToWorld()
label = LabelComponent.create()
labelNode:attachComponent(label)
label:setFontResource(font)
label:setTextFromStringId('GREETING')
label:setTextScale(2, 2)
label:setWrapWidth(200)
note('wrap', label:getWrapWidth(), label:hasWordWrap())
label:setTextScale(3, 3)
note('wrap3', label:getWrapWidth())
label:setTextScale(2, 2)
note('font', label:getFontResource() == font, label:getNode() == labelNode)
note('fontError', pcall(label.setFontResource, label, raw))
note('variableError', pcall(TextVariable.setVariable, 'icon', font))
note('localError', pcall(label.setLocalVariable, label, 'icon', raw))
note('text', label:getText())

function switchLanguage()
  Localization.setLocale('fr', 'FR', 0)
  Localization.reloadStrings()
  LabelComponent.refreshTextAll()
end

function describeLabel()
  local width, height = label:getSize()
  local scaleX, scaleY = label:getTextScale()
  return table.concat({label:getText(), label:getWrapWidth(), scaleX, scaleY, width, height,
                       font:getLineHeight()}, '|')
end
end)
if not ok then report = {'error=' .. tostring(err)} end
)";

TEST(LuaComponents, LabelFromScript) {
    char pattern[] = "/tmp/dwen-label-run-XXXXXX";
    const std::string root = mkdtemp(pattern);
    testing::InstallBootPackage(root, kLabelStartScript);
    std::filesystem::create_directories(root + "/resources/fonts");
    std::filesystem::copy_file(DWEN_TEST_FONT, root + "/resources/fonts/dejavu-sans-24.font");
    for (const char* language : {"en", "fr"}) {
        std::filesystem::create_directories(root + "/resources/text/" + language);
    }
    std::ofstream(root + "/resources/text/en/strings.json") << R"({"strings": {"GREETING": "Hi"}})";
    // The French string keeps the scale by its own modifier: the layout wraps at 200 / 2 again.
    std::ofstream(root + "/resources/text/fr/strings.json")
        << R"({"strings": {"GREETING": "Salut monde"},
               "modifiers": {"GREETING": [{"groupName": "dwen", "name": "scale", "params": {"x": "2", "y": "2"}}]}})";

    int frames = 0;
    std::string report;
    std::string english;
    std::string french;
    GLint viewport[4] = {};
    testing::RgbaImage picture;
    const auto run = testing::RunMain({"--bootapp=" + root, "--custom-width=320", "--custom-height=180", "--language=en"},
                                      [&](Application& application) {
        lua_State* state = g_scriptRunner->state;
        ++frames;
        if (frames == 1) {
            report = componentRunLua(state, "return table.concat(report, ' ')");
            english = componentRunLua(state, "return describeLabel()");
            componentRunLua(state, "switchLanguage()");
        } else if (frames == 2) {
            french = componentRunLua(state, "return describeLabel()");
            glGetIntegerv(GL_VIEWPORT, viewport);
            picture = testing::ReadFramebuffer(0, 0, viewport[2], viewport[3]);
            application.exit(0);
        }
    });
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_GE(frames, 2) << run.output;
    std::filesystem::remove_all(root);

    EXPECT_EQ(report.substr(0, report.find(" fontError")), "wrap=100,true wrap3=67 font=true,true");
    EXPECT_NE(report.find("fontError=false,invalid resource type, expected 4 (FontResource), got 11 (RawResource)"),
              std::string::npos) << report;
    EXPECT_NE(report.find("variableError=false,invalid resource type, expected 10 (SpriteResource), got 4 (FontResource)"),
              std::string::npos) << report;
    EXPECT_NE(report.find("localError=false,invalid resource type, expected 10 (SpriteResource), got 11 (RawResource)"),
              std::string::npos) << report;
    EXPECT_NE(report.find(" text=Hi"), std::string::npos) << report;

    // text|wrap|scale x|scale y|width|height|line height
    const auto field = [](const std::string& described, int index) {
        std::size_t start = 0;
        for (int i = 0; i < index; ++i) {
            start = described.find('|', start) + 1;
        }
        return described.substr(start, described.find('|', start) - start);
    };
    ASSERT_EQ(field(english, 0), "Hi") << english;
    ASSERT_EQ(field(french, 0), "Salut monde") << french;
    EXPECT_EQ(field(french, 1), "100");
    EXPECT_EQ(field(french, 2) + " " + field(french, 3), "2 2");
    const int lineHeight = std::atoi(field(french, 6).c_str());
    const int width = std::atoi(field(french, 4).c_str());
    const int height = std::atoi(field(french, 5).c_str());
    ASSERT_GT(lineHeight, 0);
    EXPECT_EQ(std::atoi(field(english, 5).c_str()), lineHeight) << "one line in English";
    EXPECT_EQ(height, 2 * lineHeight) << "two lines in French";
    EXPECT_GT(width, 0);
    EXPECT_LE(width, 100);

    // The 1280 x 720 world at a quarter; the label is centred on the origin at text scale 2, so its box is
    // (width / 2) x (height / 2) window pixels around (160, 90). All ink lies in that box, higher than one
    // line and no wider than the wrap width (100 at scale 2: 50 pixels), which one line would exceed.
    ASSERT_EQ(viewport[2], 320);
    ASSERT_EQ(viewport[3], 180);
    ASSERT_EQ(picture.pixels.size(), 320u * 180u * 4u);
    int left = 320;
    int right = -1;
    int top = 180;
    int bottom = -1;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* p = &picture.pixels[(static_cast<std::size_t>(y) * 320 + x) * 4];
            if (p[0] > 64 || p[1] > 64 || p[2] > 64) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, 0) << "no ink";
    EXPECT_GE(left, 160 - width / 4 - 1) << french;
    EXPECT_LE(right, 160 + width / 4 + 1) << french;
    EXPECT_GE(top, 90 - height / 4 - 1) << french;
    EXPECT_LE(bottom, 90 + height / 4 + 1) << french;
    EXPECT_LE(right - left + 1, 50) << french;
    EXPECT_GT(bottom - top + 1, lineHeight / 2) << french;
}

} // namespace
} // namespace dwen
