/*
 * Drives the SDL controller device through the test fixture's virtual joysticks and one-call
 * Frame. The tests cover axis scaling, port ids, stick halves and the dead zone, how ids are
 * reused after a hot-unplug, and a joystick with no controller mapping. Game-device checks depend
 * on the standard game devices being registered first.
 */
#include "engine/app/input/DeviceReference.h"
#include "engine/app/input/GameDevices.h"
#include "engine/app/input/InputDeviceSDLController.h"
#include "engine/app/input/tests/InputTestFixture.h"

namespace {

using namespace zund::malvisto;
using input_test::InputDriver;

// Negative and positive raw values scale by their own magnitudes: -16384 / 32768 gives -0.5, while
// 1 / 32767 gives the small positive case, so both ends land exactly on -1 and 1.
TEST(ControllerAxis, RawValuesScaleToExactlyMinusOneAndOne) {
    struct Case {
        Sint16 raw;
        float scaled;
    } cases[] = {{-32768, -1.0f}, {32767, 1.0f}, {0, 0.0f}, {-16384, -0.5f}, {1, 1.0f / 32767.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleControllerAxis(c.raw), c.scaled) << c.raw;
    }
}

// The name matches the second console port, so the controller gets id 1. The device-1 references
// stay unresolved and read 0, while device 2 and the default controller both point at its slot.
TEST_F(InputDriver, SecondPortController) {
    dwen::input::registerStandardGameDevices();
    SDL_Joystick* joystick = AttachController("Morvane Tamselcon - controller2");
    Frame();
    EXPECT_EQ(JOYSTICK_DEVICE_1.Resolve(), -1);
    EXPECT_EQ(driver.GetValue(JOYSTICK_DEVICE_1.Resolve(), GAMECONTROLLER_A), 0.0f);
    ASSERT_GE(JOYSTICK_DEVICE_2.Resolve(), 0);
    EXPECT_EQ(GAMECONTROLLER_DEVICE.Resolve(), JOYSTICK_DEVICE_2.Resolve());

    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1), 0);
    // Pressing A shows on the game device for port 2 with a delta of 1. One frame later, the
    // still-held button reads 1 with a delta of 0.
    Frame();
    EXPECT_EQ(driver.GetValue(JOYSTICK_DEVICE_2.Resolve(), GAMECONTROLLER_A), 1.0f);
    EXPECT_EQ(driver.GetValue(GAME_DEVICE_2.Resolve(), BUTTON_A), 1.0f);
    EXPECT_EQ(driver.GetValue(GAME_DEVICE_1.Resolve(), BUTTON_A), 0.0f);
    EXPECT_EQ(driver.GetValue(GAME_DEVICE.Resolve(), BUTTON_A), 1.0f);
    EXPECT_EQ(dwen::input::getStateDelta(GAME_DEVICE_2, BUTTON_A), 1.0f);
    Frame();
    EXPECT_EQ(driver.GetValue(GAME_DEVICE_2.Resolve(), BUTTON_A), 1.0f);
    EXPECT_EQ(dwen::input::getStateDelta(GAME_DEVICE_2, BUTTON_A), 0.0f);
}

// Y axes are negated so that up is positive. A raw left Y of -32768 gives 1, and a raw right Y of
// 16384 gives -16384 / 32767.
TEST_F(InputDriver, SticksScaleSplitAndPointUp) {
    SDL_Joystick* joystick = AttachController("Pad");
    Frame();
    const std::int32_t slot = GAMECONTROLLER_DEVICE.Resolve();
    ASSERT_GE(slot, 0);
    for (int i = 6; i <= 13; ++i) {
        EXPECT_EQ(driver.GetValue(slot, i), 0.0f) << i;
    }
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768); // SDL's up
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTY, 16384);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_GUIDE, 1);
    Frame();
    const float expected[] = {-1.0f, 1.0f, 1.0f, -16384.0f / 32767.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(driver.GetValue(slot, i), expected[i]) << i;
    }
    // Halves: 6 left, 7 right, 8 up, 9 down, 10 left, 11 right, 12 up, 13 down.
    const float halves[] = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 16384.0f / 32767.0f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(driver.GetValue(slot, 6 + i), halves[i]) << 6 + i;
    }
    EXPECT_EQ(driver.GetValue(slot, GAMECONTROLLER_PAD_LEFT), 1.0f);
    EXPECT_EQ(driver.GetValue(slot, GAMECONTROLLER_PAD_DOWN), 0.0f);
    EXPECT_EQ(driver.GetValue(slot, GAMECONTROLLER_HOME), 1.0f);
}

// With a threshold of 0.5, the left X of -16384 scales to exactly -0.5 and passes. The right X of
// 16000 (about 0.488) falls below the threshold and reads 0.
TEST_F(InputDriver, DeadZoneThresholdLetsAnEqualValuePass) {
    g_controllerDeadZoneThreshold = 0.5f; // copied by controllers made from now on
    SDL_Joystick* joystick = AttachController("Pad");
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -16384);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 16000);
    Frame();
    Frame();
    g_controllerDeadZoneThreshold = 0.0f;
    const std::int32_t slot = GAMECONTROLLER_DEVICE.Resolve();
    EXPECT_EQ(driver.GetValue(slot, GAMECONTROLLER_AXIS_X), -0.5f);
    EXPECT_EQ(driver.GetValue(slot, GAMECONTROLLER_RAXIS_X), 0.0f);
}

// Two controllers with no port name take ids 2 and 3.
TEST_F(InputDriver, PortsGetTheirIdsOthersCountFromTwoAndFreedIdsReturn) {
    SDL_Joystick* first = AttachController("Other pad");
    Frame();
    SDL_Joystick* second = AttachController("Another pad");
    Frame();
    const std::int32_t firstSlot = JOYSTICK_DEVICE_3.Resolve();
    const std::int32_t secondSlot = JOYSTICK_DEVICE_4.Resolve();
    ASSERT_GE(firstSlot, 0);
    ASSERT_GE(secondSlot, 0);
    EXPECT_EQ(GAMECONTROLLER_DEVICE.Resolve(), firstSlot);

    DetachController(first);
    ::testing::internal::CaptureStdout();
    dwen::PumpSdlEvents(listeners); // the removal event runs a full update by itself
    ::testing::internal::GetCapturedStdout();
    // The second moves to ordinal 0; id 2 is free again.
    EXPECT_EQ(GAMECONTROLLER_DEVICE.Resolve(), secondSlot);
    EXPECT_EQ(JOYSTICK_DEVICE_3.Resolve(), -1);
    EXPECT_EQ(driver.DeviceCount(DEVICE_TYPE_GAMECONTROLLER), 1u);
    // The third unnamed pad takes the freed id 2, and the port-1 name takes id 0.
    AttachController("Third pad");
    AttachController("Morvane Tamselcon - controller1");
    Frame();
    EXPECT_GE(JOYSTICK_DEVICE_3.Resolve(), 0);
    EXPECT_GE(JOYSTICK_DEVICE_1.Resolve(), 0);
    EXPECT_EQ(driver.DeviceCount(DEVICE_TYPE_GAMECONTROLLER), 3u);
    (void)second;
}

// Registration returns the failure from the device's Initialize. The device still gets a slot, and
// the next UpdateDevice removes it because it reports detached.
TEST_F(InputDriver, JoystickThatIsNoGameControllerIsReportedAndRemoved) {
    SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 3, 0);
    const int index = SDL_NumJoysticks() - 1;
    ASSERT_FALSE(SDL_IsGameController(index));
    auto* device = CreateDevice<InputDeviceSDLController>(&driver, index, 0.0f);
    std::int32_t slot = -1;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(driver.RegisterNewDevice(device, &slot), 0x80000003u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "SDL joystick " + std::to_string(index) +
                  " is not a game controller. Check if you need to add a game controller mapping.\n");
    EXPECT_EQ(driver.GetDevice(slot), device);
    EXPECT_EQ(driver.UpdateDevice(slot), kResultDeviceRemoved);
    EXPECT_EQ(driver.GetDevice(slot), nullptr);
    EXPECT_EQ(driver.DeviceCount(DEVICE_TYPE_GAMECONTROLLER), 0u);
    SDL_JoystickDetachVirtual(index);
}

} // namespace
