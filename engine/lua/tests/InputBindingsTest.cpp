/*
 * Drives the Lua Input table against a real input driver whose SDL keyboard reads a key array the
 * fixture owns, so tests press keys with hold and advance one frame with frame. SetUp brings up
 * SDL, initializes the driver, publishes it as the singleton and redirects the keyboard; TearDown
 * undoes this in reverse order. number evaluates an expression on the shared Lua state and returns
 * it as a double, so tests compare current state, previous state and delta across frames, writes,
 * out-of-range elements and argument errors.
 */
#include "engine/app/input/DeviceReference.h"
#include "engine/app/input/InputDeviceSDLKeyboard.h"
#include "engine/app/input/InputDriver.h"
#include "engine/lua/tests/ScriptObjectFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>

namespace {

// The registered API over a started input driver whose keyboard reads a key array the test holds.
class InputBindings : public dwen::testing::ScriptObjectTest {
protected:
    void SetUp() override {
        ScriptObjectTest::SetUp();
        // The video and events subsystems must be running before the driver initializes; on
        // failure the assertion prints SDL's error text.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        ::testing::internal::CaptureStdout();
        // The result is checked only after the capture ends, so a failing assertion never returns
        // with stdout still redirected.
        const zund::Result started = driver_.Initialize(&listeners_);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, 0u);
        // The singleton is set before any Lua call touches Input and is cleared again in TearDown.
        zund::malvisto::InputDriver::SetSingleton(&driver_);
        auto* keyboard = static_cast<zund::malvisto::InputDeviceSDLKeyboard*>(
            driver_.GetDevice(zund::malvisto::KEYBOARD_DEVICE.Resolve(driver_)));
        ASSERT_NE(keyboard, nullptr);
        // From here the keyboard's state comes only from keys_, which hold() writes. The count
        // equals the array size, so every scancode index stays in range.
        keyboard->keyState = keys_.data();
        keyboard->keyStateCount = SDL_NUM_SCANCODES;
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        // Shutdown runs before the singleton is cleared and SDL is stopped, the reverse of SetUp.
        driver_.Shutdown();
        ::testing::internal::GetCapturedStdout();
        zund::malvisto::InputDriver::SetSingleton(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        ScriptObjectTest::TearDown();
    }
    void frame() {
        ::testing::internal::CaptureStdout();
        // Each Update is one frame: the state read before becomes the previous state and the key
        // array is read again.
        driver_.Update();
        ::testing::internal::GetCapturedStdout();
    }
    double number(const char* expression) {
        // Emptying the stack first leaves the result at -1. The "return " prefix turns the
        // expression into a chunk that yields its value.
        lua_settop(state_, 0);
        EXPECT_EQ(luaL_dostring(state_, (std::string("return ") + expression).c_str()), 0)
            << lua_tostring(state_, -1);
        // lua_tonumber gives 0 for a value that is not a number.
        const double value = lua_tonumber(state_, -1);
        lua_settop(state_, 0);
        return value;
    }
    // keys_ is indexed by scancode, so the keycode is translated before 1 or 0 is stored.
    void hold(SDL_Keycode key, bool held) { keys_[SDL_GetScancodeFromKey(key)] = held ? 1 : 0; }

    dwen::EventListenerMap listeners_;
    zund::malvisto::InputDriver driver_;
    std::array<Uint8, SDL_NUM_SCANCODES> keys_{};
};

// Trace for A: with nothing held the state is 0. Holding it for one frame gives state 1, previous
// 0, delta 1. A second held frame gives delta 0, and releasing it gives state 0, delta -1.
TEST_F(InputBindings, HeldKeyStateAndDelta) {
    const char* state = "Input.getState (KEYBOARD_DEVICE, KEYBOARD_KEY_A)";
    const char* delta = "Input.getStateDelta (KEYBOARD_DEVICE, KEYBOARD_KEY_A)";
    frame();
    EXPECT_EQ(number(state), 0.0);
    hold(SDLK_a, true);
    frame();
    EXPECT_EQ(number(state), 1.0);
    EXPECT_EQ(number(delta), 1.0);
    EXPECT_EQ(number("Input.getPreviousState (KEYBOARD_DEVICE, KEYBOARD_KEY_A)"), 0.0);
    frame();
    EXPECT_EQ(number(state), 1.0);
    EXPECT_EQ(number(delta), 0.0);
    hold(SDLK_a, false);
    frame();
    EXPECT_EQ(number(state), 0.0);
    EXPECT_EQ(number(delta), -1.0);
}

TEST_F(InputBindings, FreezeLastsOneFrame) {
    hold(SDLK_a, true);
    frame();
    // Freeze zeroes both the current and the previous state of the held key, but only for the
    // current frame.
    EXPECT_EQ(run("Input.freeze ()"), "");
    EXPECT_EQ(number("Input.getState (KEYBOARD_DEVICE, KEYBOARD_KEY_A)"), 0.0);
    EXPECT_EQ(number("Input.getPreviousState (KEYBOARD_DEVICE, KEYBOARD_KEY_A)"), 0.0);
    frame();
    EXPECT_EQ(number("Input.getState (KEYBOARD_DEVICE, KEYBOARD_KEY_A)"), 1.0);
}

TEST_F(InputBindings, WritesAndBounds) {
    frame();
    EXPECT_EQ(run("Input.setState (KEYBOARD_DEVICE, KEYBOARD_KEY_B, 1)"
                  "Input.setPreviousState (KEYBOARD_DEVICE, KEYBOARD_KEY_B, 0.25)"),
              "");
    EXPECT_EQ(number("Input.getState (KEYBOARD_DEVICE, KEYBOARD_KEY_B)"), 1.0);
    // Delta is state minus previous state: 1 - 0.25 = 0.75.
    EXPECT_EQ(number("Input.getStateDelta (KEYBOARD_DEVICE, KEYBOARD_KEY_B)"), 0.75);
    // Elements past the device, negative elements and a nil device read 0 and write nothing.
    EXPECT_EQ(run("Input.setState (KEYBOARD_DEVICE, 73, 5) ; Input.setState (KEYBOARD_DEVICE, -1, 5)"
                  "Input.setState (nil, 0, 5) ; Input.setState (JSON_NULL, 0, 5)"),
              "");
    EXPECT_EQ(number("Input.getState (KEYBOARD_DEVICE, 73)"), 0.0);
    EXPECT_EQ(number("Input.getState (KEYBOARD_DEVICE, -1)"), 0.0);
    EXPECT_EQ(number("Input.getState (nil, 0)"), 0.0);
    EXPECT_EQ(number("Input.getState (JSON_NULL, 0)"), 0.0) << "a userdata that is no device names none";
    // Element 0 still reads 0, so the writes made through nil and JSON_NULL reached no device.
    EXPECT_EQ(number("Input.getState (KEYBOARD_DEVICE, 0)"), 0.0);
}

TEST_F(InputBindings, ConnectionAndArgumentErrors) {
    frame();
    EXPECT_EQ(run("assert (Input.isConnected (KEYBOARD_DEVICE) and not Input.isConnected (JOYSTICK_DEVICE_1))"
                  "assert (not Input.isConnected (GAMECONTROLLER_DEVICE) and not Input.isConnected (nil))"),
              "");
    EXPECT_EQ(number("Input.getState (JOYSTICK_DEVICE_1, GAMECONTROLLER_A)"), 0.0);
    // A plain number is rejected as a device instead of reading 0.
    EXPECT_NE(run("Input.getState (5, 0)").find("Expected lua userdata, got 3 (number)!"), std::string::npos);
    EXPECT_NE(run("Input.getState (KEYBOARD_DEVICE)").find("Wrong number of parameters! Got 1, expected 2."),
              std::string::npos);
}

} // namespace
