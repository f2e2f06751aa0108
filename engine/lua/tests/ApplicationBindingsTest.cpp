/*
 * Tests the Application Lua module against a ScriptedApplication that the bindings reach through
 * dwen::s_currentApplication, which SetUp points at the fixture's object before registering the
 * module and exit handler. Most tests run Lua chunks and check fields on the application, such as
 * framePeriod, exitFlag, exitCode, paused and skipDraw. The frame-loop test drives
 * dwenplayer::RunFrameLoop with a StepClock, so waits can be measured exactly. The quit tests feed
 * synthetic SDL events to dwenplayer::OnSdlEvent. The CaptureScreen tests open a hidden GLES2
 * window, clear its pixels and check the BMP bytes that captureScreen writes.
 */
#include "engine/app/ApplicationEvents.h"
#include "engine/app/FrameLoop.h"
#include "engine/app/FrameworkApplication.h"
#include "engine/lua/ApplicationBindings.h"
#include "engine/lua/tests/LuaStateFixture.h"
#include "platform/gl/GlesContext.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Moves only when the frame loop sleeps, spins or its frames work.
class StepClock : public dwen::FrameClock {
public:
    // Time starts at one second, so no reading is ever zero. Time advances only through sleep and
    // spin.
    std::uint64_t now() override { return time; }
    void sleep(std::uint64_t nanoseconds) override {
        // waited adds up sleep and spin together, so a test can see the total pause without caring
        // which of the two the loop chose.
        waited += nanoseconds;
        time += nanoseconds;
    }
    void spin(std::uint64_t nanoseconds) override {
        waited += nanoseconds;
        time += nanoseconds;
    }
    // Yielding takes no simulated time.
    void yield() override {}

    std::uint64_t time = 1000000000;
    std::uint64_t waited = 0;
};

// The application the closures see; its update runs one Lua chunk per frame.
class ScriptedApplication : public dwen::FrameworkApplication {
public:
    ScriptedApplication() : FrameworkApplication(nullptr) {}
    zund::Result init() override { return 0; }
    zund::Result shutdown() override { return 0; }
    // Returns true every frame, so the loop stops only through the application's own exit state,
    // such as exitFlag set by Application.exit.
    bool update(float) override {
        ++frames;
        if (onUpdate) {
            onUpdate(frames);
        }
        return true;
    }
    void draw() override { ++draws; }

    std::function<void(int)> onUpdate;
    int frames = 0;
    int draws = 0;
};

class ApplicationBindings : public dwen::testing::LuaStateTest {
protected:
    void SetUp() override {
        LuaStateTest::SetUp();
        application_ = std::make_unique<ScriptedApplication>();
        application_->dataPath = "/pkg/resources";
        // Must be set before registering, and cleared in TearDown before the application is
        // destroyed, because the bindings reach the application through this pointer.
        dwen::s_currentApplication = application_.get();
        dwen::lua::registerApplicationModule(state_);
        dwen::lua::registerApplicationExitHandler(state_);
    }
    void TearDown() override {
        // Screens pushed by the capture tests point at stack objects in the test body. They are
        // dropped here so nothing keeps them past the test.
        application_->renderer.screens.clear();
        // Runs while the Lua state is still open. LuaStateTest::TearDown closes the state, and the
        // application is destroyed only after that.
        application_->resetExitHandler();
        dwen::s_currentApplication = nullptr;
        LuaStateTest::TearDown();
        application_.reset();
    }

    void quitEvent(Uint32 type, Uint8 windowEvent = 0) {
        // Zero-initialised, so fields the handler might read beyond type and window.event are all
        // zero. window.event only matters for SDL_WINDOWEVENT.
        SDL_Event event{};
        event.type = type;
        event.window.event = windowEvent;
        dwenplayer::OnSdlEvent(&event, application_.get());
    }

    std::unique_ptr<ScriptedApplication> application_;
};

TEST_F(ApplicationBindings, FramePeriodInSinglePrecision) {
    EXPECT_EQ(run("assert(Application.getMaxFPS() == 60)"), "");
    EXPECT_EQ(run("Application.setMaxFPS(30)"), "");
    // 1e9 / 30 is about 33333333.3 ns. Between 2^24 and 2^25 a float steps by 2, so it rounds to
    // 33333334, not the 33333333 that integer division gives.
    EXPECT_EQ(application_->framePeriod, 33333334u);
    EXPECT_EQ(run("assert(Application.getMaxFPS() == 30)"), "");
    // Rates without a usable period raise and keep it.
    for (const char* bad : {"0", "-5", "0/0", "math.huge", "-math.huge", "1e10", "'x'"}) {
        // Each bad rate is NaN, zero, negative, infinite, too large to give a whole nanosecond
        // (1e10 gives 0.1 ns) or not a number. Each must raise without touching the stored period.
        const std::string message = run((std::string("Application.setMaxFPS(") + bad + ")").c_str());
        EXPECT_NE(message.find("bad argument #1"), std::string::npos) << bad << ": " << message;
        EXPECT_EQ(application_->framePeriod, 33333334u) << bad;
    }
    EXPECT_NE(run("Application.getMaxFPS(1)").find("Wrong number of parameters! Got 1, expected 0."),
              std::string::npos);
}

TEST_F(ApplicationBindings, DataPathLowersOnlyTheArgument) {
    // Only the argument is lowercased: the prefix keeps its own case, and a slash joins the prefix
    // to the argument even when the argument is empty.
    EXPECT_EQ(run("assert(Application.getDataPath('Sounds/Click.WAV') == '/pkg/resources/sounds/click.wav')"), "");
    EXPECT_EQ(run("assert(Application.getDataPath('') == '/pkg/resources/')"), "");
    // Lua turns the number 12 into the string "12" before it is joined to the path.
    EXPECT_EQ(run("assert(Application.getDataPath(12) == '/pkg/resources/12')"), "");
    EXPECT_NE(run("Application.getDataPath({})").find("bad argument #1"), std::string::npos);
}

TEST_F(ApplicationBindings, ExitTakesAnOptionalCode) {
    struct Case {
        const char* call;
        const char* error; // "" when the call succeeds
        std::int32_t code;
    } const cases[] = {
        {"Application.exit()", "", 0},
        {"Application.exit(3)", "", 3},
        {"Application.exit(1, 2)", "", 1},
        {"Application.exit(-7)", "", -7},
        {"Application.exit(nil)", "bad argument #1", 0},
        {"Application.exit('x')", "bad argument #1", 0},
    };
    for (const Case& row : cases) {
        // Reset per row, so a failed call can be shown to leave exitFlag at 0 and not inherit it
        // from the row before.
        application_->exitFlag = 0;
        application_->exitCode = 0;
        const std::string message = run(row.call);
        if (*row.error == '\0') {
            EXPECT_EQ(message, "") << row.call;
            EXPECT_EQ(application_->exitFlag, 1) << row.call;
            EXPECT_EQ(application_->exitCode, row.code) << row.call;
        } else {
            EXPECT_NE(message.find(row.error), std::string::npos) << row.call << ": " << message;
            EXPECT_EQ(application_->exitFlag, 0) << row.call;
        }
    }
}

TEST_F(ApplicationBindings, PauseHoldsTheApplication) {
    EXPECT_EQ(run("Application.pause()"), "");
    EXPECT_EQ(application_->paused, 1);
    EXPECT_EQ(run("Application.unpause()"), "");
    EXPECT_EQ(application_->paused, 0);
}

TEST_F(ApplicationBindings, SkippedFrameIsNeitherDrawnNorPaced) {
    // RunFrameLoop needs SDL's event subsystem; only that subsystem is started, so no window is
    // needed.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    StepClock clock;
    application_->clock = &clock;
    std::vector<std::uint64_t> waitedAfter;
    application_->onUpdate = [&](int frame) {
        // Recorded at the start of each update, so waitedAfter[i] is the total wait before frame
        // i+1. Updates themselves take no simulated time.
        waitedAfter.push_back(clock.waited);
        if (frame == 2) {
            EXPECT_EQ(run("Application.skipDraw()"), "");
        }
        if (frame == 4) {
            EXPECT_EQ(run("Application.exit(0)"), "");
        }
    };
    dwenplayer::RunFrameLoop(*application_);
    ASSERT_EQ(application_->frames, 4);
    // Frames 1, 3 and 4 are drawn, and the loop draws once more after the exit.
    EXPECT_EQ(application_->draws, 4);
    // Frame 1 waited out its period before frame 2; frame 2 (skipped) did not before frame 3.
    ASSERT_EQ(waitedAfter.size(), 4u);
    // Example: frame 1 is drawn, so the loop waits one framePeriod, 33333333 ns at the default 60
    // fps, before frame 2 starts.
    EXPECT_EQ(waitedAfter[1] - waitedAfter[0], application_->framePeriod);
    EXPECT_EQ(waitedAfter[2], waitedAfter[1]);
    EXPECT_EQ(waitedAfter[3] - waitedAfter[2], application_->framePeriod);
    // The skip applies to one frame only; the flag is cleared after use.
    EXPECT_EQ(application_->skipDraw, 0);
    // Restored before the stack StepClock goes out of scope, so the application never holds a
    // dangling clock.
    application_->clock = &dwen::monotonicFrameClock();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(ApplicationBindings, EventFdsOnly) {
    // Semaphore mode: each read returns 1 and lowers the count by one. Starting at 3, one Lua read
    // leaves 2.
    const int semaphore = eventfd(3, EFD_SEMAPHORE | EFD_NONBLOCK);
    ASSERT_GE(semaphore, 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    lua_pushinteger(state_, semaphore);
    lua_setglobal(state_, "fd");
    lua_pushinteger(state_, pipeEnds[1]);
    lua_setglobal(state_, "pipeFd");

    EXPECT_EQ(run("local s, v = Application.eventFdRead(fd) ; assert(s == 0 and v == 1)"), "");
    EXPECT_EQ(run("local s, v = Application.eventFdRead(-1) ; assert(s == -1 and v == 0)"), "");
    // pipeEnds[1] is the write end of a pipe, so reading it fails. The binding reports status -1
    // and value 0, as for fd -1.
    EXPECT_EQ(run("local s, v = Application.eventFdRead(pipeFd) ; assert(s == -1 and v == 0)"), "");
    // A negative count is refused with -1 and adds nothing, as the later count of three reads
    // shows.
    EXPECT_EQ(run("assert(Application.eventFdWrite(fd, -1) == -1)"), "");
    EXPECT_EQ(run("assert(Application.eventFdWrite(pipeFd, 1) == -1)"), "");
    EXPECT_EQ(run("assert(Application.eventFdWrite(-1, 1) == -1)"), "");
    // Two counts are left of three; a write adds one.
    EXPECT_EQ(run("assert(Application.eventFdWrite(fd, 1) == 0)"), "");
    eventfd_t value = 0;
    int reads = 0;
    // Drains the counter: 2 left after the Lua read plus 1 from the Lua write gives exactly 3
    // successful reads before EAGAIN.
    while (eventfd_read(semaphore, &value) == 0) {
        ++reads;
    }
    EXPECT_EQ(reads, 3);
    char byte;
    EXPECT_EQ(fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK), 0);
    // The read end is made non-blocking so an empty pipe fails at once and does not hang. The
    // failure shows eventFdWrite never wrote into the pipe.
    EXPECT_EQ(read(pipeEnds[0], &byte, 1), -1); // nothing was written into the pipe
    EXPECT_NE(run("Application.eventFdWrite(fd)").find("Wrong number of parameters! Got 1, expected 2."),
              std::string::npos);
    close(semaphore);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST_F(ApplicationBindings, ExitHandlerTakesTheFirstQuitOnly) {
    EXPECT_EQ(run("calls = {} ; function onQuit (a) calls[#calls + 1] = a end ; "
                  "Application.setExitHandler(onQuit, 'x')"),
              "");
    EXPECT_EQ(run("local f, a = Application.getExitHandler() ; assert(f == onQuit and a == 'x')"), "");
    // Two window-close events and one SDL_QUIT: only the first reaches the handler, and none of
    // them sets exitFlag while the handler takes the quit.
    quitEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE);
    quitEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE);
    quitEvent(SDL_QUIT);
    EXPECT_EQ(run("assert(#calls == 1 and calls[1] == 'x')"), "");
    EXPECT_EQ(application_->exitFlag, 0);
    EXPECT_EQ(run("Application.resetExitHandler() ; local f, a = Application.getExitHandler() ; "
                  "assert(f == nil and a == nil)"),
              "");
}

TEST_F(ApplicationBindings, QuitGoesOnWithoutAUsableHandler) {
    struct Case {
        const char* setup;
        bool handlerRuns;
    } const cases[] = {
        {"Application.resetExitHandler()", false},
        {"Application.setExitHandler(nil, 1)", false},
        {"Application.setExitHandler(function () ran = true ; error('no') end, 1)", true},
        {"Application.setExitHandler(42, 1)", false},
        {"Application.setExitHandler(function () ran = true end, 1) ; Application.resetExitHandler()", false},
    };
    for (const Case& row : cases) {
        // quitHandled is cleared so each row sees its quit as the first one. exitCode is preset to
        // 5 to show the quit itself writes 0.
        application_->quitHandled = 0;
        application_->exitFlag = 0;
        application_->exitCode = 5;
        // Each row first installs a harmless handler with argument 0, then its setup replaces or
        // clears it. A row's handler never comes from the row before.
        ASSERT_EQ(run(("ran = false ; Application.setExitHandler(function () end, 0) ; " + std::string(row.setup))
                          .c_str()),
                  "");
        quitEvent(SDL_QUIT);
        EXPECT_EQ(application_->exitFlag, 1) << row.setup;
        EXPECT_EQ(application_->exitCode, 0) << row.setup;
        // A handler that raises still ran and still lets the quit go on. A nil or numeric handler,
        // or one reset afterwards, is never called.
        EXPECT_EQ(run(row.handlerRuns ? "assert(ran)" : "assert(not ran)"), "") << row.setup;
    }
}

// A window of the given size with a current GLES2 context; its screen covers it.
struct CaptureWindow {
    // Returns false when video start, window or context creation fails. screen is filled in any
    // case, with window ID 0 when there is no window.
    bool open(int width, int height) {
        if (!platform::gl::StartVideoForGles2()) {
            return false;
        }
        window = SDL_CreateWindow("capture", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
        screen = dwen::gfx::Screen{0, 0, width, height, 1.0f, window != nullptr ? SDL_GetWindowID(window) : 0};
        return context != nullptr;
    }
    // StopVideo runs even when open failed early, so it pairs with every StartVideoForGles2
    // attempt.
    ~CaptureWindow() {
        if (context != nullptr) {
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        platform::gl::StopVideo();
    }
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    dwen::gfx::Screen screen{};
};

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a missing file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads size bytes starting at at, least significant first. The loop starts from the top byte so
// each shift makes room for the next lower one, e.g. 4E 00 00 00 at offset 2 gives 78.
std::uint32_t littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes[at + i];
    }
    return value;
}

class CaptureScreen : public ApplicationBindings {
protected:
    void SetUp() override {
        ApplicationBindings::SetUp();
        // The process id keeps concurrent test processes from sharing a directory.
        directory_ = std::filesystem::temp_directory_path() / ("dwen-capture-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override {
        std::filesystem::remove_all(directory_);
        ApplicationBindings::TearDown();
    }
    // Calls the binding straight through the Lua stack, not through run, so the numeric return
    // value can be read. lua_settop(0) drops both the Application table and the result.
    double capture(int index, const std::string& path) {
        lua_getglobal(state_, "Application");
        lua_getfield(state_, -1, "captureScreen");
        lua_pushinteger(state_, index);
        lua_pushstring(state_, path.c_str());
        EXPECT_EQ(lua_pcall(state_, 2, 1, 0), 0);
        const double result = lua_tonumber(state_, -1);
        lua_settop(state_, 0);
        return result;
    }
    std::filesystem::path directory_;
};

TEST_F(CaptureScreen, SixColoursBottomRowFirst) {
    CaptureWindow gl;
    ASSERT_TRUE(gl.open(3, 2)) << SDL_GetError();
    application_->renderer.screens.push_back(&gl.screen);
    // Top row (GL row 1): red, green, blue; bottom row (GL row 0): white, black, grey 128.
    const float colours[2][3][3] = {{{1, 1, 1}, {0, 0, 0}, {128 / 255.0f, 128 / 255.0f, 128 / 255.0f}},
                                    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    glEnable(GL_SCISSOR_TEST);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // A 1 x 1 scissor limits each clear to a single pixel, so six clears paint six
            // distinct pixels.
            glScissor(x, y, 1, 1);
            glClearColor(colours[y][x][0], colours[y][x][1], colours[y][x][2], 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    glDisable(GL_SCISSOR_TEST);
    const std::string path = (directory_ / "shot.bmp").string();
    EXPECT_EQ(capture(0, path), 0.0);
    const std::vector<std::uint8_t> file = readBytes(path);
    // 54 header bytes plus 2 rows of 12 bytes: each row holds 3 pixels x 3 bytes = 9, padded to a
    // multiple of 4.
    ASSERT_EQ(file.size(), 78u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    const struct {
        std::size_t at;
        int size;
        std::uint32_t value;
    } fields[] = {{2, 4, 78}, {6, 4, 0},  {10, 4, 54}, {14, 4, 40}, {18, 4, 3},    {22, 4, 2}, {26, 2, 1},
                  {28, 2, 24}, {30, 4, 0}, {34, 4, 24}, {38, 4, 2834}, {42, 4, 2834}, {46, 4, 0}, {50, 4, 0}};
    for (const auto& field : fields) {
        EXPECT_EQ(littleEndian(file, field.at, field.size), field.value) << "offset " << field.at;
    }
    // Stored bottom row first, B G R, three zero bytes after each row of nine.
    const std::vector<std::uint8_t> pixels(file.begin() + 54, file.end());
    const std::vector<std::uint8_t> expected = {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0,
                                                0,   0,   255, 0, 255, 0, 255, 0, 0,   0, 0, 0};
    EXPECT_EQ(pixels, expected);
}

TEST_F(CaptureScreen, FailuresComeBackAsCodes) {
    CaptureWindow gl;
    ASSERT_TRUE(gl.open(1280, 720)) << SDL_GetError();
    application_->renderer.screens.push_back(&gl.screen);
    const std::string path = (directory_ / "big.bmp").string();
    EXPECT_EQ(capture(0, path), 0.0);
    // 1280 x 3 = 3840 bytes per row, already a multiple of 4, so no padding: 3840 x 720 + 54 =
    // 2764854.
    EXPECT_EQ(std::filesystem::file_size(path), 2764854u);

    // Errors come back as numeric codes rather than Lua errors. A path in a missing directory and
    // an out-of-range screen index give different codes.
    EXPECT_EQ(capture(0, "/no/such/dir/x.bmp"), 2147483656.0);
    const std::string outside = (directory_ / "outside.bmp").string();
    EXPECT_EQ(capture(1, outside), 2147483652.0);
    EXPECT_EQ(capture(-1, outside), 2147483652.0);
    // A bad index fails before any file is created.
    EXPECT_FALSE(std::filesystem::exists(outside));
    // A device that takes no bytes: the write's failure, never 0.
    if (std::filesystem::exists("/dev/full")) {
        // /dev/full opens but refuses all data, so only the write itself can fail.
        EXPECT_NE(capture(0, "/dev/full"), 0.0);
    }
}

} // namespace
