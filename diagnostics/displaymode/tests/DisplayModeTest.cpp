// setDisplayMode over the display driver and framebuffer fakes: the requests each switch sends, in order,
// the framebuffer geometry written between them, the layer record, the automatic choice and every failure
// with its messages, HDMI turned on again and every descriptor closed. The fake's failing requests leave
// errno 5 (EIO).
#include <gtest/gtest.h>
#include <linux/fb.h>
#include <string>
#include <vector>

#include "diagnostics/displaymode/DisplayMode.h"
#include "platform/display/DisplayDriver.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::diag {
namespace {

using platform::DisplayRequest;
using platform::FakeDisplayDriver;
using platform::FakeFramebufferDevice;
using platform::LayerRecord;

// A device state: HDMI output mode, framebuffer size and the layer's work mode and window.
struct Screen {
    // The defaults equal k720p's values.
    long hdmiMode = 5;
    uint32_t width = 1280;
    uint32_t height = 720;
    uint32_t layerWorkMode = 0;
    uint32_t windowWidth = 1280;
    uint32_t windowHeight = 720;
};

// Each of the four states matches one table row in HDMI mode and size, so currentMode reads it
// back as that row's mode. hdmiMode holds the raw value the fake driver reports and receives.
constexpr Screen k720p{5, 1280, 720, 0, 1280, 720};
constexpr Screen k720pDownscaled{2, 1280, 720, 4, 720, 480};
constexpr Screen k480p{2, 720, 480, 0, 720, 480};
constexpr Screen k480pUpscaled{5, 720, 480, 4, 1280, 720};

// "0xC2(5)" for a mode request, "0xC1" for the others.
std::string requestText(const platform::DisplayDriverCall& call) {
    // Only the two mode requests print their value word; for the others, word 1 is left at 0.
    char text[32];
    if (call.request == platform::displaySetHdmiMode || call.request == platform::displaySupportsHdmiMode) {
        std::snprintf(text, sizeof text, "0x%lX(%lu)", static_cast<unsigned long>(call.request), call.value);
    } else {
        std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(call.request));
    }
    return text;
}

struct SwitchRun {
    bool result = false;
    std::string requests;  // "0xC3 0xC1 ..."
    std::string output;
    std::string log;
    std::vector<fb_var_screeninfo> puts;
    std::vector<size_t> requestsBeforePut;  // how many requests the display had seen at each put
    LayerRecord layer{};
    bool hdmiOn = false;
    long hdmiMode = 0;
};

struct Failures {
    std::vector<DisplayRequest> requests{};
    bool displayOpen = false;
    bool framebufferGet = false;
    bool framebufferPut = false;
};

// Builds fresh fakes from the screen on every run, so runs share no state. The framebuffer starts
// with a virtual width equal to its width and a virtual height twice its height. accepts720p is
// the fake's answer to the support query for the value the 720p screens carry as their HDMI mode.
SwitchRun runSwitch(DisplayMode mode, const Screen& screen, const Failures& failures = {}, long accepts720p = 1) {
    FakeDisplayDriver driver;
    FakeFramebufferDevice framebuffer;
    driver.setHdmiMode(screen.hdmiMode);
    driver.setDisplayAccepts(5, accepts720p);
    LayerRecord layer{};
    layer[platform::layerModeWord] = screen.layerWorkMode;
    layer[platform::layerSourceWidthWord] = screen.windowWidth;
    layer[platform::layerSourceHeightWord] = screen.windowHeight;
    driver.setLayerRecord(layer);
    fb_var_screeninfo info{};
    info.xres = screen.width;
    info.yres = screen.height;
    info.xres_virtual = screen.width;
    info.yres_virtual = screen.height * 2;
    framebuffer.setVariableInfo(info);
    // Failures are armed before the call, so currentMode's reads can fail as well as the switch's
    // steps.
    for (DisplayRequest request : failures.requests) driver.setFailing(request, true);
    driver.setOpenFails(failures.displayOpen);
    framebuffer.setGetFails(failures.framebufferGet);
    framebuffer.setPutFails(failures.framebufferPut);

    SwitchRun run;
    // The hook fires before each framebuffer write and records how many display requests came
    // first, which pins the write's place among the requests.
    framebuffer.setBeforePut([&] { run.requestsBeforePut.push_back(driver.calls().size()); });
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Both streams are captured because the automatic choice prints to standard output and every
    // failure prints to standard error.
    run.result = setDisplayMode(mode, driver, framebuffer);
    run.log = ::testing::internal::GetCapturedStderr();
    run.output = ::testing::internal::GetCapturedStdout();
    // Requests are joined with single spaces to match the expected strings.
    for (const auto& call : driver.calls()) run.requests += (run.requests.empty() ? "" : " ") + requestText(call);
    run.puts = framebuffer.puts();
    run.layer = driver.layerRecord();
    run.hdmiOn = driver.outputOn();
    run.hdmiMode = driver.hdmiMode();
    // Every way out closes what it opened.
    EXPECT_FALSE(driver.isOpen());
    EXPECT_EQ(framebuffer.openDescriptors(), 0);
    return run;
}

// Each case starts in one state, switches once, and checks the request order, the single
// framebuffer write and the layer and HDMI state left behind. No case prints to standard output.
TEST(DisplayMode, SwitchesSendTheirRequestsAndResizeBetweenModeAndLayer) {
    struct Case {
        const char* name;
        DisplayMode mode;
        Screen from;
        std::string requests;
        Screen to;  // the layer's window as written (unchanged when the layer stays normal)
        // The expected virtual height is twice the target height, e.g. 960 for 480 lines.
        uint32_t virtualHeight;
    };
    const Case cases[] = {
        // The layer already is normal: no layer set info, its window untouched.
        {"720p to 480p", DisplayMode::mode480p, k720p, "0xC3 0xC1 0xC2(2) 0x43 0xC0", {2, 720, 480, 0, 1280, 720}, 960},
        {"480p to 480p upscaled", DisplayMode::mode480pUpscaledTo720p, k480p, "0xC3 0xC1 0xC2(5) 0x43 0x42 0xC0",
         k480pUpscaled, 960},
        {"720p to 720p downscaled", DisplayMode::mode720pDownscaledTo480p, k720p, "0xC3 0xC1 0xC2(2) 0x43 0x42 0xC0",
         k720pDownscaled, 1440},
        {"480p upscaled to 720p", DisplayMode::mode720p, k480pUpscaled, "0xC3 0xC1 0xC2(5) 0x43 0x42 0xC0", k720p,
         1440},
        // Scaler to scaler with another window.
        {"720p downscaled to 480p upscaled", DisplayMode::mode480pUpscaledTo720p, k720pDownscaled,
         "0xC3 0xC1 0xC2(5) 0x43 0x42 0xC0", k480pUpscaled, 960},
        // An unknown size is no mode: the switch goes ahead.
        {"800 x 600 to 720p", DisplayMode::mode720p, {5, 800, 600, 0, 800, 600}, "0xC3 0xC1 0xC2(5) 0x43 0xC0",
         {5, 1280, 720, 0, 800, 600}, 1440},
    };
    for (const Case& c : cases) {
        const SwitchRun run = runSwitch(c.mode, c.from);
        EXPECT_TRUE(run.result) << c.name;
        EXPECT_EQ(run.requests, c.requests) << c.name;
        // Exactly one write happens, the resize, because the current-mode read only reads.
        ASSERT_EQ(run.puts.size(), 1u) << c.name;
        EXPECT_EQ(run.puts[0].xres, c.to.width) << c.name;
        EXPECT_EQ(run.puts[0].yres, c.to.height) << c.name;
        // In the table, the virtual width always equals the visible width.
        EXPECT_EQ(run.puts[0].xres_virtual, c.to.width) << c.name;
        EXPECT_EQ(run.puts[0].yres_virtual, c.virtualHeight) << c.name;
        // After 0xC3, 0xC1 and 0xC2, before 0x43.
        EXPECT_EQ(run.requestsBeforePut, std::vector<size_t>{3}) << c.name;
        EXPECT_EQ(run.layer[platform::layerModeWord], c.to.layerWorkMode) << c.name;
        EXPECT_EQ(run.layer[platform::layerSourceWidthWord], c.to.windowWidth) << c.name;
        EXPECT_EQ(run.layer[platform::layerSourceHeightWord], c.to.windowHeight) << c.name;
        EXPECT_EQ(run.hdmiMode, c.to.hdmiMode) << c.name;
        EXPECT_TRUE(run.hdmiOn) << c.name;
        // Only the 800 x 600 start has a size that no row holds, so only that case logs; classify
        // stays silent otherwise.
        const bool unknownSize = c.from.width == 800;
        EXPECT_EQ(run.log, unknownSize ? "error: unknown framebuffer mode\n" : "") << c.name;
        EXPECT_EQ(run.output, "") << c.name;
    }
}

// For each of the four states already in place, only currentMode's HDMI mode query is sent: there
// is no off or on request and no framebuffer write.
TEST(DisplayMode, TheModeAlreadySetOnlyAsksForIt) {
    const std::pair<DisplayMode, Screen> modes[] = {{DisplayMode::mode720p, k720p},
                                                    {DisplayMode::mode720pDownscaledTo480p, k720pDownscaled},
                                                    {DisplayMode::mode480p, k480p},
                                                    {DisplayMode::mode480pUpscaledTo720p, k480pUpscaled}};
    for (const auto& [mode, screen] : modes) {
        const SwitchRun run = runSwitch(mode, screen);
        EXPECT_TRUE(run.result) << int(mode);
        EXPECT_EQ(run.requests, "0xC3") << int(mode);
        EXPECT_TRUE(run.puts.empty()) << int(mode);
        EXPECT_EQ(run.log, "") << int(mode);
    }
}

// All cases start in 480p. Only the accepted answer differs from the current mode and causes a
// full switch to 720p. A refusal or a failed query chooses 480p, which is already set, so only the
// support query and the current-mode read are sent.
TEST(DisplayMode, AutomaticTakes720pWhenTheDisplayAcceptsIt) {
    struct Case {
        const char* name;
        long answer;
        bool askFails;
        std::string requests;
        std::string output;
        std::string log;
    };
    const Case cases[] = {
        {"accepted", 1, false, "0xC4(5) 0xC3 0xC1 0xC2(5) 0x43 0xC0", "automatic mode: 720p mode selected\n", ""},
        // Already 480p: nothing to switch.
        {"refused", 0, false, "0xC4(5) 0xC3", "automatic mode: 480p mode selected\n", ""},
        {"asking fails", 1, true, "0xC4(5) 0xC3", "automatic mode: 480p mode selected\n",
         "error: could not send HDMI support mode to display device (ret=-1, errno=5)\n"},
    };
    for (const Case& c : cases) {
        Failures failures;
        // The failing query returns -1 even though the fake is set to accept, so the answer is
        // ignored and 480p is chosen.
        if (c.askFails) failures.requests = {platform::displaySupportsHdmiMode};
        const SwitchRun run = runSwitch(DisplayMode::automatic, k480p, failures, c.answer);
        // Every automatic run succeeds, since a choice is always made once the device opens.
        EXPECT_TRUE(run.result) << c.name;
        EXPECT_EQ(run.requests, c.requests) << c.name;
        EXPECT_EQ(run.output, c.output) << c.name;
        EXPECT_EQ(run.log, c.log) << c.name;
    }
}

// Every case tries the 480p to 480p upscaled switch with one or more failing steps and expects
// false. HDMI is back on in all cases except the one where the on request itself fails. When the
// off request fails, no on request is sent, and the expected request string ends there.
TEST(DisplayMode, AFailedStepIsLoggedAndHdmiComesBackOn) {
    const std::string scalerFailed = "error: failed enable or disable scaler\n";
    struct Case {
        const char* name;
        Failures failures;
        std::string requests;
        std::string log;
        bool hdmiOn;
    };
    const Case cases[] = {
        {"disable", {{platform::displayOutputOff}}, "0xC3 0xC1",
         "error: could not send HDMI disable command to display device (ret=-1, errno=5)\n", true},
        {"set mode", {{platform::displaySetHdmiMode}}, "0xC3 0xC1 0xC2(5) 0xC0",
         "error: could not send HDMI setmode to display device (ret=-1, errno=5)\n", true},
        {"framebuffer put", {.framebufferPut = true}, "0xC3 0xC1 0xC2(5) 0xC0",
         "error: failed to alter framebuffer settings\nerror: failed to resize frame buffer\n", true},
        // Unreadable at step 1 (no current mode) and again at the resize.
        {"framebuffer get", {.framebufferGet = true}, "0xC3 0xC1 0xC2(5) 0xC0",
         "error: could not retrieve frame buffer settings\nerror: failed to get framebuffer size\n"
         "error: could not retrieve frame buffer settings\nerror: failed to resize frame buffer\n",
         true},
        {"layer get info", {{platform::displayGetLayer}}, "0xC3 0xC1 0xC2(5) 0x43 0xC0",
         "error: failed to retrieve display info (ret=-1, errno=5)\n" + scalerFailed, true},
        {"layer set info", {{platform::displaySetLayer}}, "0xC3 0xC1 0xC2(5) 0x43 0x42 0xC0",
         "error: failed to set display info (ret=-1, errno=5)\n" + scalerFailed, true},
        {"enable", {{platform::displayOutputOn}}, "0xC3 0xC1 0xC2(5) 0x43 0x42 0xC0",
         "error: could not send HDMI enable command to display device (ret=-1, errno=5)\n", false},
        {"get mode", {{platform::displayGetHdmiMode, platform::displayOutputOff}}, "0xC3 0xC1",
         "error: could not send HDMI getmode to display device (ret=-1, errno=5)\nerror: failed to get hdmi mode\n"
         "error: could not send HDMI disable command to display device (ret=-1, errno=5)\n",
         true},
    };
    for (const Case& c : cases) {
        // A failed HDMI mode query only leaves the current mode unknown, and the switch still goes
        // ahead, so one case can fail both the query and a later step.
        const SwitchRun run = runSwitch(DisplayMode::mode480pUpscaledTo720p, k480p, c.failures);
        EXPECT_FALSE(run.result) << c.name;
        EXPECT_EQ(run.requests, c.requests) << c.name;
        // Each log holds the lines in the order the steps failed, with a step's own line before
        // its caller's.
        EXPECT_EQ(run.log, c.log) << c.name;
        EXPECT_EQ(run.hdmiOn, c.hdmiOn) << c.name;
    }
}

// Without an openable display device, no request is ever sent and the framebuffer is never
// written.
TEST(DisplayMode, WithoutTheDisplayDeviceNothingIsSent) {
    const std::string noDevice = "error: could not open display device\n";
    struct Case {
        DisplayMode mode;
        bool result;
        std::string log;
    };
    // Automatic: no choice and no current mode agree, so nothing changes.
    const Case cases[] = {{DisplayMode::automatic, true, noDevice + noDevice},
                          {DisplayMode::mode720p, false, noDevice + noDevice}};
    // For mode720p, the first line comes from currentMode and the second from switchTo, which then
    // fails. For automatic, the lines come from automaticChoice and currentMode.
    for (const Case& c : cases) {
        const SwitchRun run = runSwitch(c.mode, k480p, {.displayOpen = true});
        EXPECT_EQ(run.result, c.result) << int(c.mode);
        EXPECT_EQ(run.requests, "") << int(c.mode);
        EXPECT_TRUE(run.puts.empty()) << int(c.mode);
        EXPECT_EQ(run.log, c.log) << int(c.mode);
        EXPECT_EQ(run.output, "") << int(c.mode);
    }
}

} // namespace
} // namespace zund::diag
