/*
 * Tests screen placement, the screen-size registry, and window creation through SDL. LayoutScreens
 * only computes positions and the overall extent. CreateDisplayWindows uses that layout to make a
 * single window and GL context for all screens and to register one event listener per screen. The
 * fixture starts SDL's event subsystem and lends the renderer its listener map, and teardown shuts
 * the renderer down and checks that every listener is gone.
 */
#include "engine/app/DisplayWindows.h"
#include "engine/app/EventListenerMap.h"
#include "engine/app/ScreenSizes.h"
#include "engine/resources/render/Renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Screens sit two to a row with 5 pixels between them: the second starts at x = 100 + 5 = 105, and
// the third wraps to y = 50 + 5 = 55. That gives an extent of 205 by 105. The fifth field, 20,
// moves the screen right and widens the extent to 120.
TEST(ScreenLayout, ScreensSitTwoToARowFivePixelsApart) {
    const dwen::gfx::ScreenConfig three[] = {{100, 50, "a", 0, 0, nullptr},
                                             {100, 50, "b", 0, 0, nullptr},
                                             {100, 50, "c", 0, 0, nullptr}};
    const dwen::ScreenLayout layout = dwen::LayoutScreens(3, three);
    ASSERT_EQ(layout.screens.size(), 3u);
    const int expected[3][2] = {{0, 0}, {105, 0}, {0, 55}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.screens[i].x, expected[i][0]) << i;
        EXPECT_EQ(layout.screens[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(layout.extentWidth, 205);
    EXPECT_EQ(layout.extentHeight, 105);

    const dwen::gfx::ScreenConfig offset[] = {{100, 50, "a", 0, 20, nullptr}};
    const dwen::ScreenLayout shifted = dwen::LayoutScreens(1, offset);
    EXPECT_EQ(shifted.screens[0].x, 20);
    EXPECT_EQ(shifted.extentWidth, 120);
}

// Only id 0 is registered, so -1, 1 and 2 all come back as 0 by 0. Registering null with a count
// of 0 empties the registry again for later tests.
TEST(ScreenSizes, OnlyRegisteredIdsHaveASize) {
    const dwen::gfx::ScreenSizeEntry entries[] = {{0, 1280, 720}};
    dwen::gfx::registerScreenSizes(entries, 1);
    EXPECT_EQ(dwen::gfx::getScreenSize(0).width, 1280);
    EXPECT_EQ(dwen::gfx::getScreenSize(0).height, 720);
    for (std::int32_t id : {-1, 1, 2}) {
        EXPECT_EQ(dwen::gfx::getScreenSize(id).width, 0) << id;
        EXPECT_EQ(dwen::gfx::getScreenSize(id).height, 0) << id;
    }
    dwen::gfx::registerScreenSizes(nullptr, 0);
}

struct DisplayWindows : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        renderer.eventListeners = &listeners;
    }
    void TearDown() override {
        renderer.shutdown();
        EXPECT_EQ(listeners.size(), 0u);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    dwen::EventListenerMap listeners;
    dwen::gfx::Renderer renderer;
};

// The single window takes the layout's 205 by 105 extent and is a fixed-size OpenGL window. Each
// screen keeps its layout position, no screen is current yet (-1), and the new context is made
// current.
TEST_F(DisplayWindows, OneWindowForThreeScreensAndResizesReachItsScreens) {
    const dwen::gfx::ScreenConfig three[] = {{100, 50, "a", 0, 0, nullptr},
                                             {100, 50, "b", 0, 0, nullptr},
                                             {100, 50, "c", 0, 0, nullptr}};
    ASSERT_EQ(dwen::CreateDisplayWindows(renderer, 3, three), 0u) << SDL_GetError();
    ASSERT_EQ(renderer.windows.size(), 1u);
    SDL_Window* window = renderer.windows[0];
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 205);
    EXPECT_EQ(height, 105);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Window 0");
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL, 0u);
    EXPECT_EQ(SDL_GetWindowFlags(window) & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN), 0u);
    ASSERT_EQ(renderer.screens.size(), 3u);
    EXPECT_EQ(renderer.screens[2]->x, 0);
    EXPECT_EQ(renderer.screens[2]->y, 55);
    EXPECT_EQ(renderer.screens[1]->scale, 1.0f);
    EXPECT_EQ(renderer.currentScreen, -1);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), renderer.context);
    EXPECT_EQ(listeners.size(), 3u);

    // A resize of another window, or another window event, changes nothing.
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window) + 100;
    event.window.event = SDL_WINDOWEVENT_RESIZED;
    event.window.data1 = 1000;
    event.window.data2 = 500;
    listeners.dispatch(&event);
    event.window.windowID = SDL_GetWindowID(window);
    event.window.event = SDL_WINDOWEVENT_MOVED;
    listeners.dispatch(&event);
    EXPECT_EQ(renderer.screens[0]->width, 100);
    event.window.event = SDL_WINDOWEVENT_RESIZED;
    listeners.dispatch(&event);
    for (dwen::gfx::Screen* screen : renderer.screens) {
        EXPECT_EQ(screen->width, 1000);
        EXPECT_EQ(screen->height, 500);
        EXPECT_EQ(screen->x == 105 || screen->x == 0, true);
    }
}

// With pixel doubling, the window is twice the 320 by 240 screen and the scale is 2, while the
// screen keeps its logical width.
TEST_F(DisplayWindows, PixelDoublingAtCreationDoublesTheWindowAndScales) {
    renderer.pixelDoubling = 1;
    const dwen::gfx::ScreenConfig one[] = {{320, 240, "Main", 1, 0, nullptr}};
    ASSERT_EQ(dwen::CreateDisplayWindows(renderer, 1, one), 0u) << SDL_GetError();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(renderer.windows[0], &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(renderer.screens[0]->scale, 2.0f);
    EXPECT_EQ(renderer.screens[0]->width, 320);
}

TEST_F(DisplayWindows, NoVideoDriverFailsWithDisplayCodeAndLeavesNothing) {
    // The old value is copied into a string right away, because a later setenv may overwrite the
    // storage that getenv returned.
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    const std::string previous = saved != nullptr ? saved : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const dwen::gfx::ScreenConfig one[] = {{320, 240, "Main", 1, 0, nullptr}};
    // With the dummy video driver, creation fails with a display result code and leaves no window,
    // screen, context or listener behind; the variable is then put back as it was.
    EXPECT_EQ(dwen::CreateDisplayWindows(renderer, 1, one), 0x80640001u);
    EXPECT_TRUE(renderer.windows.empty());
    EXPECT_TRUE(renderer.screens.empty());
    EXPECT_EQ(renderer.context, nullptr);
    EXPECT_EQ(listeners.size(), 0u);
    if (saved != nullptr) {
        setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
}

} // namespace
