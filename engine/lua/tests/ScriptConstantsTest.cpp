/*
 * Checks that the registered script API exposes engine constants as Lua globals. Each named entry
 * must be a number with the listed value. Device handles and JSON sentinels have no stated value,
 * so they are checked by identity, type and inequality instead.
 */
#include "engine/lua/ScriptConstants.h"
#include "engine/lua/tests/ScriptObjectFixture.h"

#include <gtest/gtest.h>

namespace {

using ScriptConstants = dwen::testing::ScriptObjectTest;

TEST_F(ScriptConstants, Values) {
    struct Case {
        const char* name;
        double value;
    };
    const Case cases[] = {
        {"SCREEN_RENDER_TARGET", 2},       {"TEXTLAYOUT_ALIGNJUSTIFY", 1024},  {"TEXTLAYOUT_MONOSPACED", 2048},
        {"COMPONENT_TYPE_INVALID", -1},    {"COMPONENT_TYPE_SOUND_LISTENER", 12},
        {"COMPONENT_TYPE_PARTICLE_SYSTEM", 14},                                 {"BLEND_MULTIPLY", 6},
        {"SAMPLING_WRAP_CLAMP_TO_EDGE", 3}, {"CLICKABLE_SHAPE_CIRCLE", 1},     {"PLATFORM_REGION_TAIWAN", 7},
        {"BUTTON_GUIDE", 28},              {"GAMEPAD_GUIDE", 28},              {"DPAD_LEFT", 16},
        {"GAMEPAD_PAD_LEFT", 16},          {"GAMECONTROLLER_PAD_LEFT", 15},    {"GAMECONTROLLER_PAD_DOWN", 16},
        {"GAMECONTROLLER_LEFT_ZTRIGGER", 4}, {"GAMECONTROLLER_HOME", 28},      {"TOUCH_TOUCHED", 2},
        {"GRAVITY_Z_CONTROL", 2},          {"MOUSE_BUTTON_RIGHT", 6},          {"KEYBOARD_KEY_9", 9},
        {"KEYBOARD_KEY_A", 10},            {"KEYBOARD_KEY_Z", 35},             {"KEYBOARD_KEY_RETURN", 49},
        {"KEYBOARD_KEY_SEARCH", 52},       {"KEYBOARD_KEY_F12", 66},           {"KEYBOARD_KEY_RAXISY", 72},
        {"TOUCH_VIEW_TOUCHED", 2},         {"InfiniteWrapWidth", -1},
    };
    // SCOPED_TRACE names the constant in any failure. The type assertion stops the test before
    // lua_tonumber can read a non-number as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lua_getglobal(state_, c.name);
        ASSERT_EQ(lua_type(state_, -1), LUA_TNUMBER);
        EXPECT_EQ(lua_tonumber(state_, -1), c.value);
        lua_pop(state_, 1);
    }
    // GAME_DEVICE and PAD_DEVICE must be the same value, and the device globals are userdata.
    // JSON_NULL and JSON_EMPTY_ARRAY are distinct from each other and from nil and false, so both
    // count as true in Lua. Key codes stop short of 50.
    EXPECT_EQ(run("assert (GAME_DEVICE == PAD_DEVICE and TOUCH_DEVICE ~= TOUCH_VIEW_DEVICE)"
                  "assert (JOYSTICK_DEVICE ~= GAMECONTROLLER_DEVICE and GRAVITY_DEVICE ~= MOUSE_DEVICE)"
                  "assert (type (KEYBOARD_DEVICE) == 'userdata' and type (JOYSTICK_DEVICE_4) == 'userdata')"
                  "assert (JSON_NULL ~= JSON_EMPTY_ARRAY and JSON_NULL ~= nil and JSON_NULL ~= false)"
                  "assert (JSON_EMPTY_ARRAY ~= nil and JSON_EMPTY_ARRAY ~= false)"
                  "assert (KEYBOARD_KEY_50 == nil)"),
              "");
}

} // namespace
