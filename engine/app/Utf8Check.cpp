/*
 * Warns about command-line arguments that are not well-formed UTF-8. FindInvalidUtf8 walks a
 * zero-terminated string one sequence at a time, narrowing the second byte's range by lead byte.
 * CheckArgumentsUtf8 runs it on each non-null argument.
 */
#include "engine/app/Utf8Check.h"

#include "base/Log.h"

#include <cstdint>

namespace dwenplayer {

std::ptrdiff_t FindInvalidUtf8(const char* text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    std::ptrdiff_t i = 0;
    while (bytes[i] != 0) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The allowed range of the second byte and the count of continuation bytes, by lead byte.
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        int continuations;
        // Example: E0 80 80 is overlong; low is A0, so the 80 fails and the offset of that second
        // byte is returned.
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
        } else if (lead == 0xE0) {
            continuations = 2;
            low = 0xA0;
        } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
            continuations = 2;
        } else if (lead == 0xED) {
            continuations = 2;
            high = 0x9F;
        } else if (lead == 0xF0) {
            continuations = 3;
            low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            continuations = 3;
        } else if (lead == 0xF4) {
            continuations = 3;
            high = 0x8F;
        } else {
            return i; // stray continuation, C0, C1, F5..FF
        }
        // The terminating zero is below 0x80, so a check here or below stops at the end of the
        // text and never reads past it.
        if (bytes[i + 1] < low || bytes[i + 1] > high) {
            return i + 1;
        }
        for (int k = 2; k <= continuations; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) {
                return i + k;
            }
        }
        // Skips the whole sequence; for F0 90 80 80 this advances by 4.
        i += continuations + 1;
    }
    return -1;
}

void CheckArgumentsUtf8(char** argv, int argc) {
    for (int i = 0; i < argc; ++i) {
        // Null entries are skipped.
        if (argv[i] != nullptr && FindInvalidUtf8(argv[i]) >= 0) {
            zund::Log("Command line argument #%d is not UTF-8, this might cause issues\n", i);
        }
    }
}

} // namespace dwenplayer
