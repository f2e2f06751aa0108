/*
 * Checks devicePath's rooting rules over a table of roots and paths. It also checks the
 * fixed-buffer limit at its exact boundary, and formatDevicePath's formatting and refusal.
 * RootVariable sets or unsets TAMSEL_ROOT for each case. The expectations are those of a build
 * that reads the variable.
 */
#include "platform/paths/DevicePath.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using zund::platform::devicePath;
using zund::platform::formatDevicePath;

// Sets TAMSEL_ROOT (or unsets it) for one scope.
class RootVariable {
public:
    explicit RootVariable(const std::optional<std::string>& value) {
        if (value) {
            setenv("TAMSEL_ROOT", value->c_str(), 1);
        } else {
            unsetenv("TAMSEL_ROOT");
        }
    }
    // Always unsets on exit rather than restoring an earlier value, so no later case or test
    // inherits a root.
    ~RootVariable() { unsetenv("TAMSEL_ROOT"); }
};

TEST(DevicePath, UnderTheRootFolderOnlyWhenSet) {
    struct Case {
        std::optional<std::string> root;
        const char* path;
        const char* expected;
    };
    // The cases cover these rules: an empty root counts as unset, trailing slashes are trimmed,
    // "/" trims to nothing, and a relative root like "root" is joined as it stands.
    const Case cases[] = {
        {std::nullopt, "/dev/fb0", "/dev/fb0"},
        {std::nullopt, "/etc/tamsel/boardtype", "/etc/tamsel/boardtype"},
        {"", "/dev/fb0", "/dev/fb0"},
        {"/tmp/console", "/dev/fb0", "/tmp/console/dev/fb0"},
        {"/tmp/console/", "/sys/class/leds/led1/trigger", "/tmp/console/sys/class/leds/led1/trigger"},
        {"/tmp/console//", "/usr/bin/tamsel-cpu-hog", "/tmp/console/usr/bin/tamsel-cpu-hog"},
        {"/", "/proc/meminfo", "/proc/meminfo"},
        {"root", "/opt/test/bin/gfxprobe", "root/opt/test/bin/gfxprobe"},
        // Relative paths are the program's own files, not the console's.
        {"/tmp/console", "font.bmp", "font.bmp"},
        {"/tmp/console", "", ""},
    };
    for (const Case& c : cases) {
        // Declared inside the loop body, so each case's root is cleared at the end of its
        // iteration.
        RootVariable root(c.root);
        EXPECT_EQ(devicePath(c.path), c.expected)
            << "root " << c.root.value_or("(unset)") << ", path " << c.path;
    }
}

// A path that does not fit the program's buffer is refused with an error line, never cut.
TEST(DevicePath, BufferFitsOrRefuses) {
    const std::string path = "/var/lib/hallvex/trq-log";  // 24 characters
    struct Case {
        std::string root;
        bool fits;
    };
    // The boundary for a 128-byte buffer: "/" plus 102 r's is 103 characters, plus the path's 24
    // gives 127, which fits. One more r makes 128, which is refused.
    const Case cases[] = {
        {"/r", true},
        {"/" + std::string(102, 'r'), true},   // 103 + 24 = 127 characters and the terminator: 128 bytes
        {"/" + std::string(103, 'r'), false},  // 128 characters
        {"/" + std::string(300, 'r'), false},
    };
    for (const Case& c : cases) {
        RootVariable root(c.root);
        char buffer[128];
        // Prefilling with 'x' shows that both outcomes write a terminator: success at the end of
        // the path, refusal at buffer[0].
        std::memset(buffer, 'x', sizeof buffer);
        testing::internal::CaptureStderr();
        const bool fitted = devicePath(buffer, path);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fitted, c.fits) << c.root.size();
        if (c.fits) {
            EXPECT_EQ(std::string(buffer), c.root + path);
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_EQ(buffer[0], '\0');
            // The message gives the limit as size - 1, so 127 for this buffer.
            EXPECT_EQ(errors, "error: path longer than 127 bytes: " + c.root + path + "\n");
        }
    }
}

TEST(DevicePath, FormattedPathsAreRootedAndChecked) {
    RootVariable root("/tmp/console");
    char buffer[128];
    ASSERT_TRUE(formatDevicePath(buffer, sizeof buffer, "/var/lib/hallvex/log/l%d-test-log", 6));
    EXPECT_STREQ(buffer, "/tmp/console/var/lib/hallvex/log/l6-test-log");

    // "/tmp/console/dev/ttyS2" needs 23 bytes, so 22 is refused, and the message gives 21.
    char small[22];  // one byte short of the 22 characters and the terminator
    testing::internal::CaptureStderr();
    EXPECT_FALSE(formatDevicePath(small, sizeof small, "/dev/%s", "ttyS2"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: path longer than 21 bytes: /tmp/console/dev/ttyS2\n");
    EXPECT_EQ(small[0], '\0');
}

} // namespace
