/*
 * Checks the base driver's bookkeeping with a scripted one-button device and the fixture's own
 * mouse: row swapping, deltas and freezing, range-checked access, slot and id reuse after removal,
 * and the out-of-memory path. It also checks the mouse wheel, the touch view's window mapping and
 * per-frame event limit, mapping loading at Initialize, and logging of a failing Shutdown.
 */
#include "base/ForbiddenAllocator.h"
#include "engine/app/input/DeviceReference.h"
#include "engine/app/input/InputCaptureUnit.h"
#include "engine/app/input/InputDeviceSDLMouse.h"
#include "engine/app/input/InputDeviceSDLTouchView.h"
#include "engine/app/input/InputDeviceVirtual.h"
#include "engine/app/input/tests/InputTestFixture.h"

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace {

using namespace zund::malvisto;
using input_test::InputDriver;

// A device whose one button the test holds or releases, and that can be unplugged.
class TestButton final : public InputDevice {
public:
    // Registers as a mouse with two elements. Update writes only element 0, so element 1 shows the
    // copy-forward.
    explicit TestButton(InputDriverBase* driver) : InputDevice(driver, DEVICE_TYPE_MOUSE, 2) {}
    zund::Result Initialize() override { return 0; }
    zund::Result Shutdown() override { return shutdownResult; }
    zund::Result Update(float* values) override {
        // attached follows plugged, so clearing plugged makes the next update remove the device.
        attached = plugged;
        values[0] = held ? 1.0f : 0.0f;
        ++updates;
        return 0;
    }
    bool held = false;
    bool plugged = true;
    int updates = 0;
    zund::Result shutdownResult = 0;
};

TEST_F(InputDriver, RowsSwapSoAHeldButtonHasADeltaOnlyInItsFirstFrame) {
    auto* button = CreateDevice<TestButton>(&driver);
    std::int32_t slot = -1;
    ASSERT_EQ(driver.RegisterNewDevice(button, &slot), 0u);
    button->held = true;
    driver.UpdateDevice(slot);
    // The first update after the press gives current 1 and previous 0, so the delta is 1. The
    // second gives 1 and 1.
    EXPECT_EQ(driver.GetValue(slot, 0) - driver.GetPreviousValue(slot, 0), 1.0f);
    driver.UpdateDevice(slot);
    EXPECT_EQ(driver.GetValue(slot, 0) - driver.GetPreviousValue(slot, 0), 0.0f);
    // Element 1 is never written: it keeps what the row held, copied forward.
    driver.SetValue(slot, 1, 0.25f);
    // SetValue wrote the current row. The swap makes 0.25 the previous value, and the copy carries
    // it into current.
    driver.UpdateDevice(slot);
    EXPECT_EQ(driver.GetValue(slot, 1), 0.25f);
    EXPECT_EQ(driver.GetPreviousValue(slot, 1), 0.25f);

    driver.Freeze();
    EXPECT_EQ(driver.GetValue(slot, 0), 0.0f);
    EXPECT_EQ(driver.GetPreviousValue(slot, 0), 0.0f);
    // Update clears frozen, so the still-held button reads 1 again.
    driver.Update();
    EXPECT_EQ(driver.GetValue(slot, 0), 1.0f);
}

TEST_F(InputDriver, OutOfRangeReadsGiveZeroAndWritesAreIgnored) {
    auto* button = CreateDevice<TestButton>(&driver);
    std::int32_t slot = -1;
    ASSERT_EQ(driver.RegisterNewDevice(button, &slot), 0u);
    // Element 2 is beyond the two elements, so the write is dropped and the read below gives 0.
    driver.SetValue(slot, 2, 5.0f);
    driver.SetPreviousValue(slot, 1000, 5.0f);
    driver.SetValue(-1, 0, 5.0f);
    driver.SetValue(999, 0, 5.0f);
    EXPECT_EQ(driver.GetValue(slot, 2), 0.0f);
    EXPECT_EQ(driver.GetValue(slot, 1000), 0.0f);
    EXPECT_EQ(driver.GetValue(-1, 0), 0.0f);
    EXPECT_EQ(driver.GetValue(999, 0), 0.0f);
    EXPECT_EQ((DeviceReference{7, 0, 0}).Resolve(driver), -1);
    EXPECT_EQ((DeviceReference{}).Resolve(driver), -1);
    EXPECT_EQ((DeviceReference{DeviceReference::kTypeOrdinal, 99, 0}).Resolve(driver), -1);
    // A slot reference returns its number without checking it.
    EXPECT_EQ((DeviceReference{DeviceReference::kSlot, 12345, 0}).Resolve(driver), 12345);
}

TEST_F(InputDriver, RemovedDevicesFreeTheirSlotAndLaterOrdinalsMoveUp) {
    auto* first = CreateDevice<TestButton>(&driver);
    auto* second = CreateDevice<TestButton>(&driver);
    std::int32_t firstSlot = -1;
    std::int32_t secondSlot = -1;
    ASSERT_EQ(driver.RegisterNewDevice(first, &firstSlot), 0u);
    ASSERT_EQ(driver.RegisterNewDevice(second, &secondSlot), 0u);
    // The driver's own mouse is ordinal 0 of its type; these are 1 and 2 with ids 1 and 2.
    EXPECT_EQ((DeviceReference{DeviceReference::kTypeId, DEVICE_TYPE_MOUSE, 2}).Resolve(driver), secondSlot);
    first->plugged = false;
    driver.Update();
    EXPECT_EQ(second->updates, 1); // not skipped by the removal before it
    EXPECT_EQ(driver.GetDevice(firstSlot), nullptr);
    EXPECT_EQ((DeviceReference{DeviceReference::kTypeOrdinal, DEVICE_TYPE_MOUSE, 1}).Resolve(driver), secondSlot);
    // The removed button's id 1 is free, and no entry points at it.
    EXPECT_EQ((DeviceReference{DeviceReference::kTypeId, DEVICE_TYPE_MOUSE, 1}).Resolve(driver), -1);

    auto* third = CreateDevice<TestButton>(&driver);
    std::int32_t thirdSlot = -1;
    ASSERT_EQ(driver.RegisterNewDevice(third, &thirdSlot), 0u);
    // The new button takes both the freed slot and the freed id 1.
    EXPECT_EQ(thirdSlot, firstSlot); // the lowest empty slot
    EXPECT_EQ((DeviceReference{DeviceReference::kTypeId, DEVICE_TYPE_MOUSE, 1}).Resolve(driver), thirdSlot);
}

TEST_F(InputDriver, MemoryRunningOutLeavesTheDeviceUnregistered) {
    auto* button = CreateDevice<TestButton>(&driver);
    const std::uint32_t before = driver.DeviceCount(DEVICE_TYPE_MOUSE);
    zund::Allocator* saved = zund::g_globalAllocator;
    // Every allocation fails, so neither row can be made.
    zund::g_globalAllocator = &zund::StaticForbiddenAllocator();
    std::int32_t slot = -1;
    EXPECT_EQ(driver.RegisterNewDevice(button, &slot), 0x80000007u);
    zund::g_globalAllocator = saved;
    // The slot stays unwritten and the button stays the test's to destroy.
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(driver.DeviceCount(DEVICE_TYPE_MOUSE), before);
    Frame(); // the driver still updates cleanly
    DestroyDevice(button);
}

// The wheel keeps the last event of a frame (3, then -2, reads -2) and is not carried forward: a
// frame with no events reads 0.
TEST_F(InputDriver, MouseWheelHoldsTheLastEventOfTheFrame) {
    const std::int32_t slot = MOUSE_DEVICE.Resolve();
    for (int y : {3, -2}) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = y;
        SDL_PushEvent(&event);
    }
    Frame();
    EXPECT_EQ(driver.GetValue(slot, MOUSE_WHEEL), -2.0f);
    Frame();
    EXPECT_EQ(driver.GetValue(slot, MOUSE_WHEEL), 0.0f);
}

struct TouchView : InputDriver {
    void SetUp() override {
        // Origin (10, 20), pixel scale 2 and window 7, as the traces below show: window (61, 81)
        // halves to (30, 40), and subtracting the origin gives (20, 20).
        g_touchViewRect = {10, 20, 100, 50, 2.0f, 7};
        InputDriver::SetUp();
        slot = TOUCH_VIEW_DEVICE.Resolve();
    }
    static void Push(std::uint32_t type, int x, int y, std::uint32_t window = 7) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = window;
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.windowID = window;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    }
    float Value(std::uint32_t element) const { return driver.GetValue(slot, element); }
    std::int32_t slot = -1;
};

TEST_F(TouchView, PressInsideAndDragOutsideKeepsTouchingUntilReleaseOrLeave) {
    Push(SDL_MOUSEBUTTONDOWN, 10, 10); // (5, 5) in screen pixels: left of and above the rectangle
    Frame();
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCHED), 0.0f);
    Push(SDL_MOUSEBUTTONDOWN, 60, 80, 8); // another window
    Frame();
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCHED), 0.0f);

    Push(SDL_MOUSEBUTTONDOWN, 61, 81); // (30, 40) -> (20, 20) in the rectangle
    Frame();
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCHED), 1.0f);
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCH_X), 20.0f);
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCH_Y), 20.0f);
    // Halving (0, 600) gives (0, 300), and subtracting the origin gives (-10, 280). The press
    // began inside, so the touch holds outside the rectangle.
    Push(SDL_MOUSEMOTION, 0, 600); // (0, 300) -> (-10, 280): outside, still touched
    Frame();
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCHED), 1.0f);
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCH_X), -10.0f);
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCH_Y), 280.0f);
    Frame(); // no events: the state repeats
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCHED), 1.0f);

    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    // A leave from any window, here 99, ends the touch. The last position stays.
    leave.window.windowID = 99;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    SDL_PushEvent(&leave);
    Frame();
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCHED), 0.0f);
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCH_X), -10.0f);
}

TEST_F(TouchView, NinthEventOfAFrameIsDropped) {
    // Eight motions fill the frame's event limit, so the button press is the ninth event and is
    // dropped.
    for (int i = 0; i < 8; ++i) {
        Push(SDL_MOUSEMOTION, 40 + 2 * i, 60);
    }
    Push(SDL_MOUSEBUTTONDOWN, 61, 81);
    Frame();
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCHED), 0.0f);
    EXPECT_EQ(Value(TOUCH_VIEW_TOUCH_X), 17.0f); // the eighth motion: (54 / 2) - 10
}

// HOME points at a fixture, so the user mapping file under .config/sdl2 is loaded after three
// built-in mappings are logged.
TEST(InputDriverStart, LogsBuiltInMappingsAndLoadsTheUsersFile) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    const char* savedHome = std::getenv("HOME");
    const std::string previous = savedHome != nullptr ? savedHome : "";
    const std::string home = std::filesystem::absolute(TEST_SOURCE_ROOT "/engine/app/input/tests/fixtures/home").string();
    setenv("HOME", home.c_str(), 1);

    dwen::EventListenerMap listeners;
    zund::malvisto::InputDriver driver;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(driver.Initialize(&listeners), 0u);
    const std::string output = ::testing::internal::GetCapturedStdout();
    // SDL's own database may already know a built-in mapping ("updated"); a failure would say "failed".
    const std::regex expected("((added|updated) hinting sdl game controller\n){3}loaded [0-9]+ mappings from " +
                              home + "/\\.config/sdl2/gamecontrollerdb\\.txt\n");
    EXPECT_TRUE(std::regex_match(output, expected)) << output;
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString("030000001111000022220000333300bb"));
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Fixture Pad Two"), std::string::npos);
    SDL_free(mapping);
    EXPECT_EQ(driver.DeviceCount(DEVICE_TYPE_KEYBOARD), 1u);
    EXPECT_EQ(driver.DeviceCount(DEVICE_TYPE_MOUSE), 1u);
    EXPECT_EQ(driver.DeviceCount(DEVICE_TYPE_TOUCH_VIEW), 1u);
    // Seven listeners are expected.
    EXPECT_EQ(listeners.size(), 2u + 1u + 4u); // hot-plug, wheel, touch view

    ::testing::internal::CaptureStdout();
    zund::malvisto::InputDriver again;
    dwen::EventListenerMap otherListeners;
    again.Initialize(&otherListeners);
    // A second driver finds the built-ins already known. Three 36-character "updated" lines make
    // the 108 characters compared.
    EXPECT_EQ(::testing::internal::GetCapturedStdout().substr(0, 108),
              "updated hinting sdl game controller\nupdated hinting sdl game controller\n"
              "updated hinting sdl game controller\n");
    again.Shutdown();

    EXPECT_EQ(driver.Shutdown(), 0u);
    EXPECT_EQ(listeners.size(), 0u);
    if (savedHome != nullptr) {
        setenv("HOME", previous.c_str(), 1);
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(InputDriverStart, MissingMappingFileIsSkipped) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    const char* savedHome = std::getenv("HOME");
    const std::string previous = savedHome != nullptr ? savedHome : "";
    // No mapping file exists, so Initialize still succeeds and logs no "loaded" line.
    setenv("HOME", "/nonexistent/dwen/home", 1);
    dwen::EventListenerMap listeners;
    zund::malvisto::InputDriver driver;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(driver.Initialize(&listeners), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("loaded"), std::string::npos);
    driver.Shutdown();
    if (savedHome != nullptr) {
        setenv("HOME", previous.c_str(), 1);
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// The failing code is both returned and logged with the base file's tag and check text.
TEST_F(InputDriver, FailingShutdownAtExitIsLoggedAndEndsThePass) {
    auto* button = CreateDevice<TestButton>(&driver);
    ASSERT_EQ(driver.RegisterNewDevice(button, nullptr), 0u);
    button->shutdownResult = 0x80000003;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(driver.ShutdownDevices(), 0x80000003u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Result 80000003 at zund_input_driver_base(45): m_inputDevices[device]->Shutdown() failed! ");
    // Resetting the result lets the fixture's own teardown shut the button down.
    button->shutdownResult = 0;
}

} // namespace
