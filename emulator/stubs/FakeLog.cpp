/*
 * Formats a call's text printf-style and appends it to FakeLog::calls.
 */
#include "emulator/stubs/FakeLog.h"

#include <cstdarg>
#include <cstdio>

namespace KMRD::fakes {

void recordCall(const char* format, ...) {
    char text[160];
    va_list arguments;
    va_start(arguments, format);
    // Text past 159 characters is cut off.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    FakeLog::call(text);
}

}  // namespace KMRD::fakes
