// A package whose default scene holds a camera and a sprite with a clickable; the listener class of the
// package writes each callback's name to a file while the test clicks through SDL mouse events.
#include "engine/app/Application.h"
#include "engine/app/input/InputDeviceSDLTouchView.h"
#include "engine/testing/MainRunner.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dwen {
namespace {

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

// The scene: a camera on the root, a child node at world (100, 50) with a sprite, a 64 x 64 clickable and
// the script component that listens to it.
constexpr const char* kClickScene = R"({"rootWorldNode": {"id": "root", "scriptType": "WorldNode", "properties": {},
 "name": "root", "transform": [1, 0, 0, 0, 1, 0], "enabled": true, "zIndex": 0, "category": 0, "visible": true,
 "color": [1, 1, 1, 1], "components": [
  {"id": "cam", "type": "CameraComponent", "scriptType": "CameraComponent", "properties": {}, "enabled": true,
   "viewportRect": [0, 0, 1, 1], "order": 0, "clearScreen": true, "clearColor": [0, 0, 0, 1],
   "categoryMask": 4294967295, "targetScreen": 0}],
 "children": [{"id": "button", "scriptType": "WorldNode", "properties": {}, "name": "button",
  "transform": [1, 0, 100, 0, 1, 50], "enabled": true, "zIndex": 1, "category": 0, "visible": true,
  "color": [1, 1, 1, 1], "children": [], "components": [
   {"id": "sprite", "type": "SpriteComponent", "scriptType": "SpriteComponent", "properties": {}, "enabled": true,
    "minFilterMode": 0, "magFilterMode": 0, "visible": true, "color": [1, 1, 1, 1], "layer": 0, "blendMode": 0,
    "spriteId": "", "size": [64, 64], "hFlip": false, "vFlip": false},
   {"id": "click", "type": "ClickableComponent", "scriptType": "ClickableComponent", "properties": {},
    "enabled": true, "layer": 0, "center": [0, 0], "clickCallbackComponent": "listener",
    "shape": {"type": 0, "width": 64, "height": 64}},
   {"id": "listener", "type": "ScriptComponent", "scriptType": "ClickRecorder", "properties": {},
    "enabled": true}]}]}})";

constexpr const char* kRecorderScript = R"(ClickRecorder = {}
ClickRecorder.__index = ClickRecorder
local function record(name)
    local f = io.open(os.getenv("DWEN_TEST_OUTPUT"), "a")
    f:write(name .. " ")
    f:close()
end
function ClickRecorder:onPressed(clickable) record("onPressed") end
function ClickRecorder:onReleased(clickable) record("onReleased") end
function ClickRecorder:onClicked(clickable) record("onClicked") end
)";

void installClickPackage(const std::string& root) {
    const std::filesystem::path base(root);
    writeText(base / "init.json", R"({"engineFormat": 9, "defaultScene": "scene", "luaScripts": ["/main"],
  "localizationRootPath": "text", "localizationStringFilePath": "strings.json",
  "localePathFormats": ["<LANGUAGE>"]})");
    writeText(base / "dependencies.json",
              R"({"resources": [{"id": "scene", "type": "Scene", "contentType": 1, "content": ")" +
                  escaped(kClickScene) + R"(", "groupId": "g"}],
  "resourceGroups": [{"id": "g", "resourceCount": 1, "minRefCount": 0}]})");
    writeText(base / "resources" / "main", kRecorderScript);
}

// Button 1 down, a move or button 1 up at a point of the touch view (screen pixels from its top-left), in
// its window's coordinates.
void pushPointer(std::uint32_t type, int x, int y) {
    const zund::malvisto::TouchViewRect& rect = zund::malvisto::g_touchViewRect;
    const int windowX = static_cast<int>(static_cast<float>(x + rect.x) * rect.scale);
    const int windowY = static_cast<int>(static_cast<float>(y + rect.y) * rect.scale);
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = rect.windowId;
        event.motion.x = windowX;
        event.motion.y = windowY;
    } else {
        event.button.windowID = rect.windowId;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = windowX;
        event.button.y = windowY;
    }
    SDL_PushEvent(&event);
}

// Clicks: a press, a move to the release point two frames later and the release in the frame after it
// (a release counts where the pointer was while still down); touch-view pixels. Returns the file's text.
std::string clickRun(int pressX, int pressY, int releaseX, int releaseY) {
    char pattern[] = "/tmp/dwen-click-package-XXXXXX";
    const std::string package = mkdtemp(pattern);
    const std::string output = package + "/clicks.txt";
    installClickPackage(package);
    ::setenv("DWEN_TEST_OUTPUT", output.c_str(), 1);
    int frames = 0;
    const auto run = testing::RunMain({"--bootapp=" + package}, [&](Application&) {
        ++frames;
        if (frames == 2) {
            pushPointer(SDL_MOUSEBUTTONDOWN, pressX, pressY);
        } else if (frames == 4) {
            pushPointer(SDL_MOUSEMOTION, releaseX, releaseY);
        } else if (frames == 5) {
            pushPointer(SDL_MOUSEBUTTONUP, releaseX, releaseY);
        } else if (frames == 9) {
            testing::PushQuit();
        }
    });
    ::unsetenv("DWEN_TEST_OUTPUT");
    EXPECT_EQ(run.status, 0) << run.output;
    std::stringstream written;
    written << std::ifstream(output).rdbuf();
    std::filesystem::remove_all(package);
    return written.str();
}

// World (100, 50) on the 1280 x 720 screen with the camera at the origin: x 740, and y 410 from the
// bottom, which is row 310 from the top.
TEST(PackageClick, SpriteClick) {
    EXPECT_EQ(clickRun(740, 310, 745, 300), "onPressed onReleased onClicked ");
    // Released away from the sprite: only the press reached the listener.
    EXPECT_EQ(clickRun(740, 310, 100, 100), "onPressed ");
    // The unflipped row (410 from the top is world y -50) misses the sprite.
    EXPECT_EQ(clickRun(740, 410, 740, 410), "");
}

} // namespace
} // namespace dwen
