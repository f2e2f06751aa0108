#include "diagnostics/lagprobe/BoardLeds.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/paths/DevicePath.h"

namespace zund::diag {

void TriggerFileLeds::SwitchLED(int32_t index, bool on) {
    if (index != 0 && index != 1) return;
    char path[128];
    if (!platform::devicePath(path, led_fn[index])) return;  // refused with its own error line
    const int file = ::open(path, O_WRONLY | O_SYNC | O_CLOEXEC);
    if (file < 0) {
        std::fprintf(stderr, "error: failed opening %s\n", path);
        return;
    }
    const std::string_view text = led_state[on ? 1 : 0];
    // The trigger takes the text or not; nothing is gained by checking, the timing matters more.
    [[maybe_unused]] const ssize_t written = ::write(file, text.data(), text.size());
    ::close(file);
}

} // namespace zund::diag
