// Runs of the whole program in this process. Suites named MainRun* share the fixed instance lock in CTest.
#include "engine/app/DwenPlayer.h"
#include "engine/app/ScreenSizes.h"
#include "engine/app/input/DeviceReference.h"
#include "engine/app/input/InputDeviceSDLKeyboard.h"
#include "engine/app/input/InputDriver.h"
#include "engine/testing/BootPackage.h"
#include "engine/testing/MainRunner.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using dwen::testing::PushQuit;
using dwen::testing::RunMain;

// Strips trailing newlines and returns the text after the last remaining one. When there is no
// newline, rfind gives npos and npos + 1 wraps to 0, so the whole text is returned. "a\nb\n\n"
// gives "b".
std::string LastLine(const std::string& output) {
    std::string text = output;
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text.substr(text.rfind('\n') + 1);
}

TEST(MainRun, HelpAndVersionStopWithTwoBeforeAnythingStarts) {
    const auto help = RunMain({"--help"}, {}, false);
    EXPECT_EQ(help.status, 2);
    // rfind with position 0 tests for a prefix. The missing "Main exited" line shows that the exit
    // sequence never ran.
    EXPECT_EQ(help.output.rfind("DwenPlayer 0.6.5\n================\n--help, -h", 0), 0u);
    EXPECT_EQ(help.output.find("Main exited"), std::string::npos);
    const auto version = RunMain({"--version"}, {}, false);
    EXPECT_EQ(version.status, 2);
    EXPECT_EQ(version.output.rfind("DwenPlayer version 0.6.5 (", 0), 0u);
}

TEST(MainRun, QuitEndsWithZeroAfterTheFrameIsDrawnTwice) {
    int frames = 0;
    const auto run = RunMain({}, [&](dwen::Application& application) {
        ++frames;
        if (frames == 2) {
            PushQuit();
        }
        // If the quit is ignored, the application exits with 9 after frame 4, so the status check
        // also fails.
        EXPECT_LE(frames, 4) << "quit was not acted upon";
        if (frames > 4) {
            application.exit(9);
        }
    });
    EXPECT_EQ(run.status, 0);
    // Frame 2 pushes the quit, frame 3 pumps it and is drawn, then the exit draw.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(LastLine(run.output), "DwenPlayer: Main exited");
}

TEST(MainRun, ExitCodeOfTheApplicationIsTheStatus) {
    const auto run = RunMain({}, [](dwen::Application& application) { application.exit(3); });
    EXPECT_EQ(run.status, 3);
}

// Everything is read inside the first frame callback, which then exits with 0.
TEST(MainRun, DefaultWindowHasAnEs2ContextThatDraws) {
    std::string version;
    int width = 0;
    int height = 0;
    std::string title;
    unsigned char corner[4] = {};
    unsigned char centre[4] = {};
    dwen::gfx::Screen screen{};
    std::string shaders;
    int windows = 0;
    const auto run = RunMain({}, [&](dwen::Application& application) {
        const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        version = text != nullptr ? text : "";
        windows = static_cast<int>(application.renderer.windows.size());
        SDL_Window* window = application.renderer.windows.at(0);
        SDL_GetWindowSize(window, &width, &height);
        title = SDL_GetWindowTitle(window);
        screen = *application.renderer.screens.at(0);
        shaders = application.shaderDirectory;
        // Clears the full window and reads back one pixel at the corner and one at the centre, so
        // the whole surface must take the colour.
        glViewport(0, 0, width, height);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
        glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        application.exit(0);
    });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(version.rfind("OpenGL ES 2.0", 0), 0u) << version;
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_EQ(title, "Window 0");
    EXPECT_EQ(screen.x, 0);
    EXPECT_EQ(screen.y, 0);
    EXPECT_EQ(screen.scale, 1.0f);
    // 0.2, 0.4, 0.6 of 255.
    for (const unsigned char* pixel : {corner, centre}) {
        EXPECT_EQ(pixel[0], 51);
        EXPECT_EQ(pixel[1], 102);
        EXPECT_EQ(pixel[2], 153);
    }
    // The shader directory is resolved under the run's user data folder.
    EXPECT_EQ(shaders, run.userData + "/usr/share/dwen-libs/sysdata/shaders");
}

TEST(MainRun, WindowEventsReachTheScreensAndThePauseHandling) {
    int frames = 0;
    dwen::gfx::Screen resized{};
    std::uint8_t pausedAfterLeave = 0;
    const auto run = RunMain({}, [&](dwen::Application& application) {
        ++frames;
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(application.renderer.windows.at(0));
        // Frame 1 queues a resize to 1000x500, then a leave and an enter. Frame 2 reads what they
        // did and queues a close.
        if (frames == 1) {
            event.window.event = SDL_WINDOWEVENT_RESIZED;
            event.window.data1 = 1000;
            event.window.data2 = 500;
            SDL_PushEvent(&event);
            event.window.event = SDL_WINDOWEVENT_LEAVE;
            SDL_PushEvent(&event);
            event.window.event = SDL_WINDOWEVENT_ENTER;
            SDL_PushEvent(&event);
        } else {
            resized = *application.renderer.screens.at(0);
            pausedAfterLeave = application.paused;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            SDL_PushEvent(&event);
        }
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(resized.width, 1000);
    EXPECT_EQ(resized.height, 500);
    // Because the enter follows the leave, the application is not paused by frame 2.
    EXPECT_EQ(pausedAfterLeave, 0);
    EXPECT_EQ(frames, 4); // the close is pumped in frame 3, which is drawn, then the exit draw
}

TEST(MainRun, CustomSizeSizesTheWindowButNotTheScreenSizeTable) {
    int width = 0;
    int height = 0;
    dwen::gfx::ScreenSize tableSize{};
    // Both the `=value` form and the separate-argument form are accepted.
    const auto run = RunMain({"--custom-width=800", "--custom-height", "600"}, [&](dwen::Application& application) {
        SDL_GetWindowSize(application.renderer.windows.at(0), &width, &height);
        tableSize = dwen::gfx::getScreenSize(0);
        application.exit(0);
    });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // Entry 0 of the screen size table keeps its 1280x720 size although the window is 800x600.
    EXPECT_EQ(tableSize.width, 1280);
    EXPECT_EQ(tableSize.height, 720);
}

TEST(MainRun, InitAppliesTheCommandLine) {
    std::string packageRoot;
    std::string resourcesRoot;
    std::string language;
    std::string saveRoot;
    int platformCode = 0;
    float fraction = 0.0f;
    char pattern[] = "/tmp/dwen-bootapp-XXXXXX";
    // mkdtemp replaces the X's with a fresh directory that holds an empty boot package. The
    // directory is removed once the run is over.
    const std::string package = mkdtemp(pattern);
    dwen::testing::InstallBootPackage(package, "");
    const auto run = RunMain({"--language=fr", "--bootapp", package}, [&](dwen::Application& application) {
        auto& player = static_cast<dwenplayer::DwenPlayer&>(application);
        packageRoot = player.projectSettings.packageRoot;
        resourcesRoot = player.projectSettings.resourcesRoot;
        language = player.projectSettings.locale.language;
        platformCode = player.projectSettings.platformCode;
        fraction = player.resourceBudgetFraction;
        saveRoot = application.config->saveRoot;
        application.exit(0);
    });
    ASSERT_EQ(run.status, 0);
    std::filesystem::remove_all(package);
    EXPECT_EQ(packageRoot, package);
    EXPECT_EQ(resourcesRoot, package + "/resources");
    EXPECT_EQ(language, "fr");
    // Neither value is on the command line, so these are the defaults: platform code -1 and a
    // budget fraction of 0.7.
    EXPECT_EQ(platformCode, -1);
    EXPECT_FLOAT_EQ(fraction, 0.7f);
    EXPECT_EQ(saveRoot, run.userData + "/var/lib/tamsel/profiles/0/lobbane/save/");

    const auto defaults = RunMain({}, [&](dwen::Application& application) {
        packageRoot = static_cast<dwenplayer::DwenPlayer&>(application).projectSettings.packageRoot;
        application.exit(0);
    });
    // Without --bootapp, the package root is the bootapp folder under the user data, with the "./"
    // kept as written.
    EXPECT_EQ(packageRoot, defaults.userData + "/./bootapp");
}

TEST(MainRun, BadStartupValuesAreRefusedWithTwo) {
    struct Case {
        std::string argument;
        const char* message;
    } cases[] = {
        {"--userdata=/" + std::string(254, 'u'), "--userdata is too long"},
        {"--userdata=/" + std::string(220, 'u'), "--userdata is too long"}, // the save root would not fit
        {"--custom-width=wide", "--custom-width needs a width"},
        {"--custom-height=0", "--custom-height needs a height"},
        {"--custom-width=800x", "--custom-width needs a width"},
    };
    // Every bad value ends the run with 2 and its message, before the exit sequence starts.
    for (const Case& c : cases) {
        const auto run = RunMain({c.argument}, {}, false);
        EXPECT_EQ(run.status, 2) << c.argument;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Main exited"), std::string::npos) << c.argument;
    }
}

// The dummy video driver makes window creation fail. The previous value of the variable is put
// back after the run.
TEST(MainRun, FailedWindowStillRunsTheExitSequenceAndFails) {
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    const std::string previous = saved != nullptr ? saved : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    bool drawn = false;
    const auto run = RunMain({}, [&](dwen::Application&) { drawn = true; });
    setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
    EXPECT_EQ(run.status, 1);
    // The frame callback never runs, yet the exit sequence does: the output still ends with "Main
    // exited" and the status is 1.
    EXPECT_FALSE(drawn);
    EXPECT_NE(run.output.find("DwenPlayer: start-up failed at CreateDisplayWindows: 80640001\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(LastLine(run.output), "DwenPlayer: Main exited");
}

TEST(MainRun, ReleasingSTogglesPixelDoubling) {
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    int frame = 0;
    std::vector<std::array<int, 2>> sizes;
    std::vector<float> scales;
    // An odd width of 801 shows that doubling is exact (1602) rather than rounded.
    const auto run = RunMain({"--custom-width=801", "--custom-height=600"}, [&](dwen::Application& application) {
        using namespace zund::malvisto;
        auto* driver = InputDriver::GetSingleton();
        auto* keyboard = static_cast<InputDeviceSDLKeyboard*>(driver->GetDevice(KEYBOARD_DEVICE.Resolve()));
        // The keyboard device reads its key state from the test's own array, so key presses can be
        // scripted per frame.
        keyboard->keyState = keys.data();
        keyboard->keyStateCount = SDL_NUM_SCANCODES;
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(application.renderer.windows.at(0), &width, &height);
        sizes.push_back({width, height});
        scales.push_back(application.renderer.screens.at(0)->scale);
        // Held in frames 2 and 4, released in 3 and 5: the release is seen by the next frame's update.
        keys[SDL_SCANCODE_S] = (frame == 1 || frame == 3) ? 1 : 0;
        if (++frame == 6) {
            application.exit(0);
        }
    });
    ASSERT_EQ(run.status, 0);
    ASSERT_GE(sizes.size(), 6u);
    // The first release doubles the size and scale in calls 4 and 5. The second release restores
    // 801x600 at scale 1 in call 6, and that call exits.
    const std::array<int, 2> expected[] = {{801, 600}, {801, 600}, {801, 600}, {1602, 1200}, {1602, 1200}, {801, 600}};
    const float expectedScales[] = {1.0f, 1.0f, 1.0f, 2.0f, 2.0f, 1.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sizes[i], expected[i]) << i;
        EXPECT_EQ(scales[i], expectedScales[i]) << i;
    }
}

TEST(MainRun, NonUtf8ArgumentsAreReportedAndPassedOn) {
    std::string seen;
    // The language value is not valid UTF-8. It is argument #1, counting from the first argument
    // after the program name.
    const auto run = RunMain({"--language=\xE2\x82", "--verbose"}, [&](dwen::Application& application) {
        seen = static_cast<dwenplayer::DwenPlayer&>(application).projectSettings.locale.language;
        application.exit(0);
    });
    EXPECT_EQ(run.status, 0);
    // The warning is the first line of the output, and the value reaches the project settings byte
    // for byte.
    EXPECT_EQ(run.output.rfind("Command line argument #1 is not UTF-8, this might cause issues\n", 0), 0u);
    EXPECT_EQ(seen, "\xE2\x82");
}

} // namespace
