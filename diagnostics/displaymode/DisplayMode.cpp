/*
 * Sets the console's display mode by matching it to a row of a four-row table that ties each mode
 * to an HDMI output mode, a framebuffer size and a layer configuration. setDisplayMode first
 * resolves automatic through a support query, then reads the current mode back from the HDMI mode
 * and the framebuffer size, and switches only when the two differ. A switch turns HDMI off, sets
 * the output mode, resizes the framebuffer, updates the layer record and turns HDMI on again, also
 * when a step after the off request fails. Each step opens the devices it needs through a wrapper
 * that closes them on every return, so the automatic choice, the current-mode read and the switch
 * each open the display device anew.
 */
#include "diagnostics/displaymode/DisplayMode.h"

#include <cerrno>
#include <cstdio>
#include <linux/fb.h>
#include <optional>

#include "diagnostics/framework/FramebufferSize.h"
#include "platform/display/DisplayDriver.h"
#include "platform/framebuffer/FramebufferDevice.h"
#include "platform/paths/DevicePath.h"

namespace zund::diag {
namespace {

using platform::DisplayDriver;
using platform::DisplayRequest;
using platform::DisplayWord;
using platform::FramebufferDevice;

// setLayer writes or compares only these two work-mode values, and each row picks one of them.
constexpr uint32_t kLayerNormal = 0;
constexpr uint32_t kLayerScaler = 4;

// There is one row per settable mode; automatic has none, so rowOf returns null for it.
struct ModeRow {
    DisplayMode mode;
    int32_t hdmiMode;
    uint32_t width, height;                // the framebuffer's visible size
    uint32_t virtualWidth, virtualHeight;  // twice the height: room for two pages
    uint32_t layerWorkMode;
    uint32_t windowWidth, windowHeight;    // the layer's screen window
};

// Each (framebuffer size, HDMI mode) pair occurs once, which lets classify map a device state back
// to exactly one mode. In the scaler rows the framebuffer size differs from the output, and the
// window equals the output size: the downscaled row draws at 1280 x 720 with a 720 x 480 window.
constexpr ModeRow kModeRows[] = {
    {DisplayMode::mode720p, platform::hdmiMode1280x720, 1280, 720, 1280, 1440, kLayerNormal, 1280, 720},
    {DisplayMode::mode720pDownscaledTo480p, platform::hdmiMode720x480, 1280, 720, 1280, 1440, kLayerScaler, 720, 480},
    {DisplayMode::mode480p, platform::hdmiMode720x480, 720, 480, 720, 960, kLayerNormal, 720, 480},
    {DisplayMode::mode480pUpscaledTo720p, platform::hdmiMode1280x720, 720, 480, 720, 960, kLayerScaler, 1280, 720},
};

// This is a linear search. setDisplayMode calls it only with a resolved mode, never automatic, so
// the pointer it dereferences is not null.
const ModeRow* rowOf(DisplayMode mode) {
    for (const ModeRow& row : kModeRows) {
        if (row.mode == mode) return &row;
    }
    return nullptr;
}

// Closes what was opened on every way out of a step.
template <class Device>
class OpenDevice {
public:
    // Takes a descriptor as the device's open returned it; a negative one marks a failed open and
    // is never closed. Copying is deleted so the single owner closes each descriptor once. The
    // device reference must outlive the wrapper.
    OpenDevice(Device& device, int descriptor) : device_(device), descriptor_(descriptor) {}
    ~OpenDevice() {
        if (descriptor_ >= 0) device_.close(descriptor_);
    }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;
    int descriptor() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }

private:
    Device& device_;
    int descriptor_;
};

using DisplayDevice = OpenDevice<DisplayDriver>;
using FramebufferFile = OpenDevice<FramebufferDevice>;

// The wrapper is built in place through the braced return, so no copy is needed. A failed open
// yields a wrapper whose isOpen is false.
DisplayDevice openDisplay(DisplayDriver& driver) { return {driver, driver.open(platform::devicePath("/dev/disp"))}; }

// Opened read-write because resizeFramebuffer writes the variable info through this same
// descriptor.
FramebufferFile openFramebuffer(FramebufferDevice& framebuffer) {
    return {framebuffer,
            framebuffer.open(platform::devicePath("/dev/fb0"), platform::FramebufferAccess::readWrite)};
}

// Screen 0 throughout; `errorCode` is errno right after the request.
long send(const DisplayDevice& display, DisplayDriver& driver, DisplayRequest request, int& errorCode,
          DisplayWord value = 0, DisplayWord second = 0) {
    // Word 0 selects the screen, word 1 carries the value (an HDMI mode) and word 2 the second
    // argument (setLayer's record address); unused words stay 0.
    DisplayWord words[3] = {0, value, second};
    // Cleared first so that a failed request which leaves errno untouched is not logged with an
    // older error.
    errno = 0;
    const long result = driver.request(display.descriptor(), request, words);
    errorCode = errno;
    return result;
}

void logRequestFailure(const char* what, long result, int errorCode) {
    // The result is narrowed to int for %d, so a failure reads like "error: <what> (ret=-1,
    // errno=<code>)".
    std::fprintf(stderr, "error: %s (ret=%d, errno=%d)\n", what, int(result), errorCode);
}

// Two rows share each size, so when the size matches but the HDMI mode does not, the scan goes on.
// knownSize separates two cases: an unknown size such as 800 x 600 is logged, while a known size
// paired with an HDMI mode that no row gives it returns nothing silently. In both cases
// setDisplayMode sees no current mode and switches.
std::optional<DisplayMode> classify(long hdmiMode, int32_t width, int32_t height) {
    bool knownSize = false;
    for (const ModeRow& row : kModeRows) {
        if (int32_t(row.width) != width || int32_t(row.height) != height) continue;
        knownSize = true;
        if (row.hdmiMode == hdmiMode) return row.mode;
    }
    if (!knownSize) std::fputs("error: unknown framebuffer mode\n", stderr);
    return std::nullopt;
}

// Nothing when the mode cannot be told (a device missing or failing, or a combination of none of the modes).
std::optional<DisplayMode> currentMode(DisplayDriver& driver, FramebufferDevice& framebuffer) {
    // The display device stays open while the framebuffer is read. The framebuffer is opened only
    // after the HDMI mode query succeeds.
    const DisplayDevice display = openDisplay(driver);
    if (!display.isOpen()) {
        std::fputs("error: could not open display device\n", stderr);
        return std::nullopt;
    }
    int errorCode = 0;
    // The request's return value is the HDMI mode itself; only a negative value counts as failure.
    const long hdmiMode = send(display, driver, platform::displayGetHdmiMode, errorCode);
    if (hdmiMode < 0) {
        logRequestFailure("could not send HDMI getmode to display device", hdmiMode, errorCode);
        std::fputs("error: failed to get hdmi mode\n", stderr);
        return std::nullopt;
    }
    const FramebufferFile file = openFramebuffer(framebuffer);
    if (!file.isOpen()) {
        std::fputs("error: could not framebuffer device\n", stderr);
        return std::nullopt;
    }
    int32_t width = 0;
    int32_t height = 0;
    // readFramebufferSize logs its own line first, so this failure leaves two lines on standard
    // error.
    if (!readFramebufferSize(framebuffer, file.descriptor(), width, height)) {
        std::fputs("error: failed to get framebuffer size\n", stderr);
        return std::nullopt;
    }
    return classify(hdmiMode, width, height);
}

// Nothing when the display device cannot be opened.
std::optional<DisplayMode> automaticChoice(DisplayDriver& driver) {
    const DisplayDevice display = openDisplay(driver);
    if (!display.isOpen()) {
        std::fputs("error: could not open display device\n", stderr);
        return std::nullopt;
    }
    int errorCode = 0;
    const long answer = send(display, driver, platform::displaySupportsHdmiMode, errorCode,
                             DisplayWord(platform::hdmiMode1280x720));
    if (answer < 0) logRequestFailure("could not send HDMI support mode to display device", answer, errorCode);
    // Only an answer of exactly 1 selects 720p. An answer of 0, any other value or a failed
    // request (already logged) falls back to 480p, so a mode is chosen whenever the device opened.
    const DisplayMode chosen = answer == 1 ? DisplayMode::mode720p : DisplayMode::mode480p;
    std::puts(chosen == DisplayMode::mode720p ? "automatic mode: 720p mode selected"
                                              : "automatic mode: 480p mode selected");
    // Flushed so the choice line is written at once, even when standard output is buffered into a
    // pipe.
    std::fflush(stdout);
    return chosen;
}

// Reads the current variable info and changes only the visible and virtual sizes, so every other
// field is written back as read. For the 480p rows this writes 720 x 480 visible and 720 x 960
// virtual.
bool resizeFramebuffer(const ModeRow& row, FramebufferDevice& framebuffer, const FramebufferFile& file) {
    fb_var_screeninfo info{};
    if (!framebuffer.getVariableInfo(file.descriptor(), info)) {
        std::fputs("error: could not retrieve frame buffer settings\n", stderr);
        return false;
    }
    info.xres = row.width;
    info.yres = row.height;
    info.xres_virtual = row.virtualWidth;
    info.yres_virtual = row.virtualHeight;
    if (!framebuffer.putVariableInfo(file.descriptor(), info)) {
        std::fputs("error: failed to alter framebuffer settings\n", stderr);
        return false;
    }
    return true;
}

// The layer's work mode and screen window; the record is written back only when they change.
bool setLayer(const ModeRow& row, DisplayDriver& driver, const DisplayDevice& display) {
    // The driver fills the record through its address, passed as an integer in word 2, and the
    // same buffer is sent back. For a normal target only the work mode is compared; for a scaler
    // target the window must match as well. From 480p (normal, window 720 x 480) to 480p upscaled,
    // the work mode differs, so the scaler mode and a 1280 x 720 window are written. From 720p to
    // 480p nothing is written, and the window stays 1280 x 720.
    platform::LayerRecord layer{};
    const auto layerAddress = reinterpret_cast<DisplayWord>(layer.data());
    int errorCode = 0;
    long result = send(display, driver, platform::displayGetLayer, errorCode, 0, layerAddress);
    if (result < 0) {
        logRequestFailure("failed to retrieve display info", result, errorCode);
        std::fputs("error: failed enable or disable scaler\n", stderr);
        return false;
    }
    // Read here, before the record is overwritten below.
    const uint32_t previousWorkMode = layer[platform::layerModeWord];
    // A normal layer shows the framebuffer as it is, so its window is left alone.
    const bool unchanged =
        row.layerWorkMode == kLayerNormal
            ? previousWorkMode == kLayerNormal
            : previousWorkMode == kLayerScaler && layer[platform::layerSourceWidthWord] == row.windowWidth &&
                  layer[platform::layerSourceHeightWord] == row.windowHeight;
    if (unchanged) return true;
    // All three words are set even for a normal row. Every other word of the record goes back as
    // the driver returned it.
    layer[platform::layerModeWord] = row.layerWorkMode;
    layer[platform::layerSourceWidthWord] = row.windowWidth;
    layer[platform::layerSourceHeightWord] = row.windowHeight;
    result = send(display, driver, platform::displaySetLayer, errorCode, 0, layerAddress);
    if (result < 0) {
        logRequestFailure("failed to set display info", result, errorCode);
        std::fputs("error: failed enable or disable scaler\n", stderr);
        return false;
    }
    return true;
}

// Logs the failure itself; the caller only passes the result on.
bool enableHdmi(DisplayDriver& driver, const DisplayDevice& display) {
    int errorCode = 0;
    const long result = send(display, driver, platform::displayOutputOn, errorCode);
    if (result >= 0) return true;
    logRequestFailure("could not send HDMI enable command to display device", result, errorCode);
    return false;
}

// The steps between turning HDMI off and on again.
bool applyMode(const ModeRow& row, DisplayDriver& driver, const DisplayDevice& display,
               FramebufferDevice& framebuffer, const FramebufferFile& file) {
    // The order is HDMI mode, then framebuffer size, then layer. The first failure skips the
    // remaining steps and leaves HDMI off for switchTo to turn back on.
    int errorCode = 0;
    const long result = send(display, driver, platform::displaySetHdmiMode, errorCode, DisplayWord(row.hdmiMode));
    if (result < 0) {
        logRequestFailure("could not send HDMI setmode to display device", result, errorCode);
        return false;
    }
    if (!resizeFramebuffer(row, framebuffer, file)) {
        std::fputs("error: failed to resize frame buffer\n", stderr);
        return false;
    }
    return setLayer(row, driver, display);
}

// Both devices are opened before anything is sent. If either open fails, the same message is
// logged whichever one failed, nothing is sent, and the wrapper closes the one that did open.
bool switchTo(const ModeRow& row, DisplayDriver& driver, FramebufferDevice& framebuffer) {
    const DisplayDevice display = openDisplay(driver);
    const FramebufferFile file = openFramebuffer(framebuffer);
    if (!display.isOpen() || !file.isOpen()) {
        std::fputs("error: could not open display device\n", stderr);
        return false;
    }
    int errorCode = 0;
    // When the off request fails, the switch stops without sending the on request.
    const long result = send(display, driver, platform::displayOutputOff, errorCode);
    if (result < 0) {
        logRequestFailure("could not send HDMI disable command to display device", result, errorCode);
        return false;
    }
    if (!applyMode(row, driver, display, framebuffer, file)) {
        // The operator's screen would stay dark until the next switch: turn it on again whatever was set.
        enableHdmi(driver, display);
        return false;
    }
    // On success, the switch's result is the on request's result.
    return enableHdmi(driver, display);
}

} // namespace

// The automatic choice is made before the current mode is read, and each opens the display device
// on its own.
bool setDisplayMode(DisplayMode mode, platform::DisplayDriver& driver, platform::FramebufferDevice& framebuffer) {
    const std::optional<DisplayMode> wanted =
        mode == DisplayMode::automatic ? automaticChoice(driver) : std::optional<DisplayMode>(mode);
    const std::optional<DisplayMode> current = currentMode(driver, framebuffer);
    // Two empty optionals compare equal. So when automatic cannot open the display and the current
    // mode is unknown as well, this returns true with nothing sent. A known wanted mode compared
    // against an unknown current mode always leads to a switch.
    if (wanted == current) return true;
    // Reached only when automatic produced no choice but the current mode could still be read.
    if (!wanted.has_value()) {
        std::fputs("error: unhandled mode for frame buffer resize\n", stderr);
        return false;
    }
    // wanted is never automatic here, so rowOf finds a row.
    return switchTo(*rowOf(*wanted), driver, framebuffer);
}

} // namespace zund::diag
