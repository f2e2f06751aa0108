/*
 * Turns checkpoint numbers into file paths and back. splitNumberedPath reads the number from a
 * path's last digit run and, when asked, rebuilds the log's printf format around it.
 * MakeNumberedPath prints a number with that format and adds the extension. Text taken from the
 * path has each '%' doubled, so snprintf acts only on the single "%0Nd" conversion.
 */
#include "emulator/shell/InputLog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

InputLog g_inputLog;

std::string InputLog::MakeNumberedPath(int32_t n, char kind, const char* prefix) const {
    // numberFormat holds one integer conversion at most and no other (see splitNumberedPath).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = std::snprintf(nullptr, 0, numberFormat.c_str(), n);
    std::string path(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) std::snprintf(path.data(), path.size() + 1, numberFormat.c_str(), n);
#pragma GCC diagnostic pop
    path += kind == 'i' ? ".inputs" : ".break";
    if (prefix != nullptr && *prefix != 0) {
        // The prefix goes after the last '/' or '\\', or at the start when there is none:
        // "dir/run007.break" with prefix "x" becomes "dir/xrun007.break".
        const size_t separator = path.find_last_of("/\\");
        path.insert(separator == std::string::npos ? 0 : separator + 1, prefix);
    }
    return path;
}

void InputLog::Begin() {
    recording = true;
    text.clear();
}

namespace {

std::string escapedPercent(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        escaped += c;
        if (c == '%') escaped += '%';
    }
    return escaped;
}

} // namespace

void splitNumberedPath(const std::string& path, NumberFormat format) {
    const size_t separator = path.find_last_of("/\\");
    const size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot = path.rfind('.');
    // A dot counts as the extension only when it lies in the file-name part. For example,
    // "dir/run12.inputs" gives digits "12", number 12 and, with Replace, the format "dir/run%02d".
    const size_t digitsEnd = dot != std::string::npos && dot >= fileStart ? dot : path.size();
    size_t digitsStart = digitsEnd;
    while (digitsStart > 0 && path[digitsStart - 1] >= '0' && path[digitsStart - 1] <= '9') --digitsStart;

    // Saturates instead of overflowing on an absurd run of digits.
    int64_t number = 0;
    for (size_t i = digitsStart; i < digitsEnd; ++i) number = std::min<int64_t>(number * 10 + (path[i] - '0'), INT32_MAX);
    g_inputLog.fileNumber = int32_t(number);
    if (format == NumberFormat::Keep) return;

    std::string numberFormat = escapedPercent(std::string_view(path).substr(0, digitsStart));
    if (digitsEnd > digitsStart) {
        char conversion[24];
        // The width equals the digit count, capped at 999.
        std::snprintf(conversion, sizeof conversion, "%%0%dd", int(std::min<size_t>(digitsEnd - digitsStart, 999)));
        numberFormat += conversion;
    }
    g_inputLog.numberFormat = numberFormat;
}
