/*
 * Publishes engine constants as Lua globals in a fixed order. First come the numeric groups,
 * through setNumbers; then InfiniteWrapWidth, then the JSON markers, then each device reference as
 * a light userdata. isDeviceConstant scans the same kDevices table, so a light userdata a script
 * passes back can be recognised as a published device by address alone. setGlobal replaces any
 * earlier global with the same name, so a later entry wins over an earlier one.
 */
#include "engine/lua/ScriptConstants.h"

#include "engine/app/input/DeviceReference.h"
#include "engine/lua/JsonLua.h"
#include "engine/lua/LuaValue.h"

#include <iterator>

namespace dwen::lua {

namespace {

// The numeric groups, each in the order its globals are set.
constexpr NamedConstant kScreens[] = {
    {"SCREEN_ID_0", 0},
    {"SCREEN_ID_1", 1},
    {"SCREEN_RENDER_TARGET", 2},
};
// Works as bit flags. Left and top are 0, so they are the default when no flag of their group is
// set. Horizontal uses 2 and 4, vertical uses 16, 32 and 64, alignment uses 128 to 1024, and
// monospaced is 2048. For example, HCENTER|VBOTTOM is 2+64 = 66.
constexpr NamedConstant kTextLayout[] = {
    {"TEXTLAYOUT_HLEFT", 0},
    {"TEXTLAYOUT_HCENTER", 2},
    {"TEXTLAYOUT_HRIGHT", 4},
    {"TEXTLAYOUT_VTOP", 0},
    {"TEXTLAYOUT_VBASELINE", 16},
    {"TEXTLAYOUT_VCENTER", 32},
    {"TEXTLAYOUT_VBOTTOM", 64},
    {"TEXTLAYOUT_ALIGNLEFT", 128},
    {"TEXTLAYOUT_ALIGNCENTER", 256},
    {"TEXTLAYOUT_ALIGNRIGHT", 512},
    {"TEXTLAYOUT_ALIGNJUSTIFY", 1024},
    {"TEXTLAYOUT_MONOSPACED", 2048},
};
// -1 marks invalid; the real types run from 0 through 14 with no gaps.
constexpr NamedConstant kComponentTypes[] = {
    {"COMPONENT_TYPE_INVALID", -1},
    {"COMPONENT_TYPE_SPRITE", 0},
    {"COMPONENT_TYPE_ANIMATED_SPRITE", 1},
    {"COMPONENT_TYPE_TEXTURE", 2},
    {"COMPONENT_TYPE_TILEMAP", 3},
    {"COMPONENT_TYPE_LABEL", 4},
    {"COMPONENT_TYPE_VIDEO", 5},
    {"COMPONENT_TYPE_PHYSICS", 6},
    {"COMPONENT_TYPE_SCRIPT", 7},
    {"COMPONENT_TYPE_MESH", 8},
    {"COMPONENT_TYPE_CAMERA", 9},
    {"COMPONENT_TYPE_ANIMATOR", 10},
    {"COMPONENT_TYPE_SOUND", 11},
    {"COMPONENT_TYPE_SOUND_LISTENER", 12},
    {"COMPONENT_TYPE_CLICKABLE", 13},
    {"COMPONENT_TYPE_PARTICLE_SYSTEM", 14},
};
// Plain enumerated values rather than flags, so only one preset is chosen at a time.
constexpr NamedConstant kBlendPresets[] = {
    {"BLEND_MODULATE", 0},
    {"BLEND_PREMULTIPLY", 1},
    {"BLEND_ADDITIVE", 2},
    {"BLEND_OVERLAY", 3},
    {"BLEND_SUBTRACT", 4},
    {"BLEND_NOBLEND", 5},
    {"BLEND_MULTIPLY", 6},
};
// The min filter, mag filter and wrap groups reuse the same small numbers. For example, 1 is both
// SAMPLING_MINFILTER_LINEAR and SAMPLING_WRAP_MIRROR_REPEAT, so a value's meaning depends on the
// parameter it is passed to.
constexpr NamedConstant kSampling[] = {
    {"SAMPLING_MINFILTER_NEAREST", 0},
    {"SAMPLING_MINFILTER_LINEAR", 1},
    {"SAMPLING_MAGFILTER_NEAREST", 0},
    {"SAMPLING_MAGFILTER_LINEAR", 1},
    {"SAMPLING_WRAP_REPEAT", 0},
    {"SAMPLING_WRAP_MIRROR_REPEAT", 1},
    {"SAMPLING_WRAP_CLAMP_TO_BORDER", 2},
    {"SAMPLING_WRAP_CLAMP_TO_EDGE", 3},
};
constexpr NamedConstant kClickableShapes[] = {
    {"CLICKABLE_SHAPE_BOX", 0},
    {"CLICKABLE_SHAPE_CIRCLE", 1},
};
// 0 stands for an unknown region; the named regions are 1 through 7.
constexpr NamedConstant kPlatformRegions[] = {
    {"PLATFORM_REGION_UNKNOWN", 0},
    {"PLATFORM_REGION_JAPAN", 1},
    {"PLATFORM_REGION_AMERICA", 2},
    {"PLATFORM_REGION_EUROPE", 3},
    {"PLATFORM_REGION_AUSTRALIA", 4},
    {"PLATFORM_REGION_CHINA", 5},
    {"PLATFORM_REGION_KOREA", 6},
    {"PLATFORM_REGION_TAIWAN", 7},
};
// The GAMEPAD_ names are aliases that reuse the numbers above: GAMEPAD_A and BUTTON_A are both 18,
// and GAMEPAD_RAXIS_X equals RAXIS_X at 6. The split axes 2-5 and 8-13 have no GAMEPAD_ alias.
constexpr NamedConstant kVirtualDeviceElements[] = {
    {"AXIS_X", 0},
    {"AXIS_Y", 1},
    {"AXIS_LEFT_X_LEFT", 2},
    {"AXIS_LEFT_X_RIGHT", 3},
    {"AXIS_LEFT_Y_UP", 4},
    {"AXIS_LEFT_Y_DOWN", 5},
    {"RAXIS_X", 6},
    {"RAXIS_Y", 7},
    {"AXIS_RIGHT_X_LEFT", 8},
    {"AXIS_RIGHT_X_RIGHT", 9},
    {"AXIS_RIGHT_Y_UP", 10},
    {"AXIS_RIGHT_Y_DOWN", 11},
    {"AXIS_LEFT_TRIGGER", 12},
    {"AXIS_RIGHT_TRIGGER", 13},
    {"DPAD_UP", 14},
    {"DPAD_DOWN", 15},
    {"DPAD_LEFT", 16},
    {"DPAD_RIGHT", 17},
    {"BUTTON_A", 18},
    {"BUTTON_B", 19},
    {"BUTTON_X", 20},
    {"BUTTON_Y", 21},
    {"BUTTON_LEFT_TRIGGER", 22},
    {"BUTTON_RIGHT_TRIGGER", 23},
    {"BUTTON_LEFT_STICK", 24},
    {"BUTTON_RIGHT_STICK", 25},
    {"BUTTON_START", 26},
    {"BUTTON_SELECT", 27},
    {"BUTTON_GUIDE", 28},
    {"GAMEPAD_AXIS_X", 0},
    {"GAMEPAD_AXIS_Y", 1},
    {"GAMEPAD_RAXIS_X", 6},
    {"GAMEPAD_RAXIS_Y", 7},
    {"GAMEPAD_PAD_UP", 14},
    {"GAMEPAD_PAD_DOWN", 15},
    {"GAMEPAD_PAD_LEFT", 16},
    {"GAMEPAD_PAD_RIGHT", 17},
    {"GAMEPAD_A", 18},
    {"GAMEPAD_B", 19},
    {"GAMEPAD_X", 20},
    {"GAMEPAD_Y", 21},
    {"GAMEPAD_LEFT_TRIGGER", 22},
    {"GAMEPAD_RIGHT_TRIGGER", 23},
    {"GAMEPAD_LEFT_STICK", 24},
    {"GAMEPAD_RIGHT_STICK", 25},
    {"GAMEPAD_START", 26},
    {"GAMEPAD_SELECT", 27},
    {"GAMEPAD_GUIDE", 28},
};
// This numbering differs from the virtual group. RAXIS is at 2 and 3 rather than 6 and 7, the Z
// triggers take 4 and 5, and PAD_LEFT (15) and PAD_DOWN (16) are in the opposite order to
// DPAD_DOWN (15) and DPAD_LEFT (16). A script therefore has to use the group that matches the
// device it reads.
constexpr NamedConstant kGameControllerElements[] = {
    {"GAMECONTROLLER_AXIS_X", 0},
    {"GAMECONTROLLER_AXIS_Y", 1},
    {"GAMECONTROLLER_RAXIS_X", 2},
    {"GAMECONTROLLER_RAXIS_Y", 3},
    {"GAMECONTROLLER_PAD_UP", 14},
    {"GAMECONTROLLER_PAD_LEFT", 15},
    {"GAMECONTROLLER_PAD_DOWN", 16},
    {"GAMECONTROLLER_PAD_RIGHT", 17},
    {"GAMECONTROLLER_A", 18},
    {"GAMECONTROLLER_B", 19},
    {"GAMECONTROLLER_X", 20},
    {"GAMECONTROLLER_Y", 21},
    {"GAMECONTROLLER_LEFT_TRIGGER", 22},
    {"GAMECONTROLLER_RIGHT_TRIGGER", 23},
    {"GAMECONTROLLER_LEFT_ZTRIGGER", 4},
    {"GAMECONTROLLER_RIGHT_ZTRIGGER", 5},
    {"GAMECONTROLLER_LEFT_STICK", 24},
    {"GAMECONTROLLER_RIGHT_STICK", 25},
    {"GAMECONTROLLER_START", 26},
    {"GAMECONTROLLER_SELECT", 27},
    {"GAMECONTROLLER_HOME", 28},
};
// Position uses 0 and 1, and the touched state uses 2.
constexpr NamedConstant kTouchElements[] = {
    {"TOUCH_X", 0},
    {"TOUCH_Y", 1},
    {"TOUCH_TOUCHED", 2},
};
constexpr NamedConstant kGravityControls[] = {
    {"GRAVITY_X_CONTROL", 0},
    {"GRAVITY_Y_CONTROL", 1},
    {"GRAVITY_Z_CONTROL", 2},
};
// The axes and wheel take 0 to 3, and the three buttons follow at 4 to 6.
constexpr NamedConstant kMouseElements[] = {
    {"MOUSE_AXIS_X", 0},
    {"MOUSE_AXIS_Y", 1},
    {"MOUSE_AXIS_Z", 2},
    {"MOUSE_WHEEL", 3},
    {"MOUSE_BUTTON_LEFT", 4},
    {"MOUSE_BUTTON_MIDDLE", 5},
    {"MOUSE_BUTTON_RIGHT", 6},
};
// Digits take 0 to 9 and letters 10 to 35, so KEYBOARD_KEY_A is 10 and KEYBOARD_KEY_Z is 35. The
// numbers 50 and 51 are not given a name (RETURN is 49 and SEARCH is 52).
constexpr NamedConstant kKeyboardElements[] = {
    {"KEYBOARD_KEY_0", 0},
    {"KEYBOARD_KEY_1", 1},
    {"KEYBOARD_KEY_2", 2},
    {"KEYBOARD_KEY_3", 3},
    {"KEYBOARD_KEY_4", 4},
    {"KEYBOARD_KEY_5", 5},
    {"KEYBOARD_KEY_6", 6},
    {"KEYBOARD_KEY_7", 7},
    {"KEYBOARD_KEY_8", 8},
    {"KEYBOARD_KEY_9", 9},
    {"KEYBOARD_KEY_A", 10},
    {"KEYBOARD_KEY_B", 11},
    {"KEYBOARD_KEY_C", 12},
    {"KEYBOARD_KEY_D", 13},
    {"KEYBOARD_KEY_E", 14},
    {"KEYBOARD_KEY_F", 15},
    {"KEYBOARD_KEY_G", 16},
    {"KEYBOARD_KEY_H", 17},
    {"KEYBOARD_KEY_I", 18},
    {"KEYBOARD_KEY_J", 19},
    {"KEYBOARD_KEY_K", 20},
    {"KEYBOARD_KEY_L", 21},
    {"KEYBOARD_KEY_M", 22},
    {"KEYBOARD_KEY_N", 23},
    {"KEYBOARD_KEY_O", 24},
    {"KEYBOARD_KEY_P", 25},
    {"KEYBOARD_KEY_Q", 26},
    {"KEYBOARD_KEY_R", 27},
    {"KEYBOARD_KEY_S", 28},
    {"KEYBOARD_KEY_T", 29},
    {"KEYBOARD_KEY_U", 30},
    {"KEYBOARD_KEY_V", 31},
    {"KEYBOARD_KEY_W", 32},
    {"KEYBOARD_KEY_X", 33},
    {"KEYBOARD_KEY_Y", 34},
    {"KEYBOARD_KEY_Z", 35},
    {"KEYBOARD_KEY_UP", 36},
    {"KEYBOARD_KEY_DOWN", 37},
    {"KEYBOARD_KEY_LEFT", 38},
    {"KEYBOARD_KEY_RIGHT", 39},
    {"KEYBOARD_KEY_NUMPAD_UP", 40},
    {"KEYBOARD_KEY_NUMPAD_DOWN", 41},
    {"KEYBOARD_KEY_NUMPAD_LEFT", 42},
    {"KEYBOARD_KEY_NUMPAD_RIGHT", 43},
    {"KEYBOARD_KEY_LCTRL", 44},
    {"KEYBOARD_KEY_RCTRL", 45},
    {"KEYBOARD_KEY_LSHIFT", 46},
    {"KEYBOARD_KEY_RSHIFT", 47},
    {"KEYBOARD_KEY_SPACE", 48},
    {"KEYBOARD_KEY_RETURN", 49},
    {"KEYBOARD_KEY_SEARCH", 52},
    {"KEYBOARD_KEY_MENU", 53},
    {"KEYBOARD_KEY_BACK", 54},
    {"KEYBOARD_KEY_F1", 55},
    {"KEYBOARD_KEY_F2", 56},
    {"KEYBOARD_KEY_F3", 57},
    {"KEYBOARD_KEY_F4", 58},
    {"KEYBOARD_KEY_F5", 59},
    {"KEYBOARD_KEY_F6", 60},
    {"KEYBOARD_KEY_F7", 61},
    {"KEYBOARD_KEY_F8", 62},
    {"KEYBOARD_KEY_F9", 63},
    {"KEYBOARD_KEY_F10", 64},
    {"KEYBOARD_KEY_F11", 65},
    {"KEYBOARD_KEY_F12", 66},
    {"KEYBOARD_KEY_VOLUME_UP", 67},
    {"KEYBOARD_KEY_VOLUME_DOWN", 68},
    {"KEYBOARD_KEY_AXISX", 69},
    {"KEYBOARD_KEY_AXISY", 70},
    {"KEYBOARD_KEY_RAXISX", 71},
    {"KEYBOARD_KEY_RAXISY", 72},
};
// Uses the same numbers as the touch group: 0, 1 and 2.
constexpr NamedConstant kTouchViewElements[] = {
    {"TOUCH_VIEW_TOUCH_X", 0},
    {"TOUCH_VIEW_TOUCH_Y", 1},
    {"TOUCH_VIEW_TOUCHED", 2},
};

// Light userdata on the engine-owned device references (GAME_DEVICE and PAD_DEVICE share one record).
struct NamedDevice {
    // The global name the device is published under.
    const char* name;
    // Points to an engine-owned record; this table only stores its address and never owns it.
    const zund::malvisto::DeviceReference* reference;
};

// The addresses of engine globals, 17 entries, serve both the published globals and the
// isDeviceConstant check.
const NamedDevice kDevices[] = {
    {"GAME_DEVICE", &zund::malvisto::GAME_DEVICE},
    {"PAD_DEVICE", &zund::malvisto::PAD_DEVICE},
    {"GAME_DEVICE_1", &zund::malvisto::GAME_DEVICE_1},
    {"GAME_DEVICE_2", &zund::malvisto::GAME_DEVICE_2},
    {"GAME_DEVICE_3", &zund::malvisto::GAME_DEVICE_3},
    {"GAME_DEVICE_4", &zund::malvisto::GAME_DEVICE_4},
    {"GAMECONTROLLER_DEVICE", &zund::malvisto::GAMECONTROLLER_DEVICE},
    {"JOYSTICK_DEVICE", &zund::malvisto::JOYSTICK_DEVICE},
    {"JOYSTICK_DEVICE_1", &zund::malvisto::JOYSTICK_DEVICE_1},
    {"JOYSTICK_DEVICE_2", &zund::malvisto::JOYSTICK_DEVICE_2},
    {"JOYSTICK_DEVICE_3", &zund::malvisto::JOYSTICK_DEVICE_3},
    {"JOYSTICK_DEVICE_4", &zund::malvisto::JOYSTICK_DEVICE_4},
    {"MOUSE_DEVICE", &zund::malvisto::MOUSE_DEVICE},
    {"GRAVITY_DEVICE", &zund::malvisto::GRAVITY_DEVICE},
    {"KEYBOARD_DEVICE", &zund::malvisto::KEYBOARD_DEVICE},
    {"TOUCH_DEVICE", &zund::malvisto::TOUCH_DEVICE},
    {"TOUCH_VIEW_DEVICE", &zund::malvisto::TOUCH_VIEW_DEVICE},
};

// N is deduced from the array, so each group is passed whole and the loop sets a global for every
// entry.
template <std::size_t N> void setNumbers(lua_State* state, const NamedConstant (&constants)[N]) {
    for (const NamedConstant& constant : constants) {
        setGlobal(state, constant.name, LuaValue::fromNumber(constant.value));
    }
}

} // namespace

// A linear scan that only compares addresses; the address is never dereferenced.
bool isDeviceConstant(const void* address) {
    for (const NamedDevice& device : kDevices) {
        if (device.reference == address) {
            return true;
        }
    }
    return false;
}

// The groups are set in this order, so if a name were repeated the later group's value would be
// the one that stays.
void registerScriptConstants(lua_State* state) {
    setNumbers(state, kScreens);
    setNumbers(state, kTextLayout);
    setNumbers(state, kComponentTypes);
    setNumbers(state, kBlendPresets);
    setNumbers(state, kSampling);
    setNumbers(state, kClickableShapes);
    setNumbers(state, kPlatformRegions);
    setNumbers(state, kVirtualDeviceElements);
    setNumbers(state, kGameControllerElements);
    setNumbers(state, kTouchElements);
    setNumbers(state, kGravityControls);
    setNumbers(state, kMouseElements);
    setNumbers(state, kKeyboardElements);
    setNumbers(state, kTouchViewElements);
    setGlobal(state, "InfiniteWrapWidth", LuaValue::fromNumber(-1));
    // The JSON markers are light userdata compared by identity. Unlike nil, a light userdata can
    // be stored as a table value without removing the key.
    setGlobal(state, "JSON_NULL", LuaValue::fromLightUserdata(json::nullMarker()));
    setGlobal(state, "JSON_EMPTY_ARRAY", LuaValue::fromLightUserdata(json::emptyArrayMarker()));
    // Each global holds exactly the address that isDeviceConstant compares against, so a value
    // passed back unchanged is recognised.
    for (const NamedDevice& device : kDevices) {
        // Scripts only pass the address back; nothing writes through it.
        setGlobal(state, device.name,
                  LuaValue::fromLightUserdata(const_cast<zund::malvisto::DeviceReference*>(device.reference)));
    }
}

} // namespace dwen::lua
