/*
 * Holds one growable NUL-terminated text that the global log records into and plays back from.
 * Recording appends each channel as its name followed by its number and closes each frame with
 * '_'; PlayFrame parses the same text from playCursor, one frame per call, into a channel table
 * searched from a rotating cursor. Begin and Load switch between the modes and reset the counters;
 * splitNumberedPath sets the number and format that MakeNumberedPath expands.
 */
#include "emulator/shell/input/InputLog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "emulator/shell/Sha1Kernel.h"
#include "emulator/shell/ShellUtilities.h"

InputLog g_inputLog;

// With numberFormat "logs/run%03d", n 7 and prefix "Re-", the first snprintf measures the length,
// the second fills it, and the result is "logs/Re-run007.break": the prefix goes onto the file
// name.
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
        const size_t separator = path.find_last_of("/\\");
        path.insert(separator == std::string::npos ? 0 : separator + 1, prefix);
    }
    return path;
}

void InputLog::Begin() {
    // A buffer is allocated only when there is none; if that fails the log stays idle and nothing
    // is recorded.
    if (capacity == 0 && Reserve(kInitialCapacity) == nullptr) {
        mode = kIdle;
        return;
    }
    text[0] = 0;
    writeEnd = 0;
    frameCount = 0;
    mode = kRecord;
    playCursor = 0;
    line = 0;
    growthFailed_ = false;
    Append(kHeaderLine);
    for (int32_t i = 0; i < channelCount; ++i) channels[i].written = false;
}

void InputLog::Append(std::string_view s) {
    if (!text) return;
    const size_t n = s.size();
    // Grows when the text plus its terminator would reach the last byte, to the larger of double
    // the capacity and capacity + n + 1: at capacity 4096 and writeEnd 4090, a 10-byte append
    // grows it to 8192.
    if (size_t(writeEnd) + n >= size_t(capacity) - 1) {
        const size_t grown = std::max(size_t(capacity) * 2, size_t(capacity) + n + 1);
        char* bigger = grown <= UINT32_MAX ? new (std::nothrow) char[grown] : nullptr;
        if (bigger == nullptr) {
            if (!growthFailed_) logMessage("Input log: out of memory after %u bytes, recording stopped\n", writeEnd);
            growthFailed_ = true;
            mode = kIdle;
            return;
        }
        std::memcpy(bigger, text.get(), capacity);
        text.reset(bigger);
        capacity = uint32_t(grown);
    }
    std::memcpy(text.get() + writeEnd, s.data(), n);
    writeEnd += uint32_t(n);
    text[writeEnd] = 0;
}

void InputLog::writeChannelText(const InputChannel& channel, float value) {
    char number[16];
    // 1.0 and 3.0 print as "1" and "3", -2.0 as "-2", and 0.5 as "0.500000"; the bound keeps the
    // int32_t conversion in range.
    if (value == 0.0f)
        std::strcpy(number, "0");
    else if (value == 1.0f)
        std::strcpy(number, "1");
    else if (std::fabs(value) < 2147483520.0f && float(int32_t(value)) == value)
        std::snprintf(number, sizeof number, "%d", int32_t(value));
    else
        std::snprintf(number, sizeof number, "%f", double(value));
    Append(channel.name);
    Append(number);
}

void InputLog::WritePending() {
    for (int32_t i = 0; i < channelCount; ++i)
        if (!channels[i].written) WriteChannel(channels[i], channels[i].value);
}

void InputLog::EndFrame() {
    ++frameCount;
    if (mode != kRecord) return;
    WritePending();
    Append("_");
    if (frameCount % 60 == 0) Append("\n");
    if (frameCount % 600 == 0) WriteTimestamp("");
}

void InputLog::WriteTimestamp(const char* label) {
    // At 60 frames per second and frameCount 4500, perMinute is 3600 and the line reads "# 1m15s
    // (frame 4500)"; a label of " Total" gives "# Total 1m15s (frame 4500)".
    const int32_t perMinute = 60 * framesPerSecond;
    char line[40];
    std::snprintf(line, sizeof line, "#%s %dm%02ds (frame %d)\n", label, frameCount / perMinute,
                  (frameCount % perMinute) / framesPerSecond, frameCount);
    Append(line);
}

const char* InputLog::GetText(int32_t& length) const {
    if (!text) {
        length = 0;
        return "";
    }
    // While playing, only the text already played is reported.
    length = int32_t(mode == kPlay ? playCursor : writeEnd);
    return text.get();
}

bool InputLog::Load(const char* data, uint32_t length, bool checkSha1) {
    // A leading Sha1 line is stripped whether or not it is checked.
    if (length >= uint32_t(kSha1LineLength) && std::strncmp(data, "# Sha1 ", 7) == 0) {
        if (checkSha1 && !parseSha1Header(data, int32_t(std::min<uint32_t>(length, INT32_MAX)))) return false;
        data += kSha1LineLength;
        length -= uint32_t(kSha1LineLength);
    }
    // UINT32_MAX is refused because length + 1 would wrap to 0.
    if (length == UINT32_MAX) return false;
    if (capacity < length + 1 && Reserve(length + 1) == nullptr) return false;
    // An empty text may come without a buffer at all.
    if (length != 0) std::memcpy(text.get(), data, length);
    text[length] = 0;
    frameCount = 0;
    playCursor = 0;
    writeEnd = length;
    mode = kPlay;
    line = 1;
    return true;
}

char* InputLog::Reserve(uint32_t size) {
    // The same size keeps the buffer and its text; any other size drops the old text, and size 0
    // frees it. On allocation failure the old buffer stays and null is returned.
    if (size == capacity) return text.get();
    char* buffer = size != 0 ? new (std::nothrow) char[size] : nullptr;
    if (buffer == nullptr && size != 0) return nullptr;
    text.reset(buffer);
    capacity = size;
    writeEnd = 0;
    playCursor = 0;
    if (buffer != nullptr) buffer[0] = 0;
    return buffer;
}

namespace {

// Names are a few letters: compared in line, which costs a fraction of a library call per lookup.
inline bool sameName(const char* a, const char* b) {
    while (*a == *b) {
        if (*a == 0) return true;
        ++a;
        ++b;
    }
    return false;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

void InputLog::PlayFrame() {
    // Resetting searchCursor each frame lets names read in the same order as last frame match on
    // the first comparison.
    searchCursor = 0;
    if (mode != kPlay) return;
    bool readSomething = false;
    const char* p = text.get() + playCursor;
    for (;;) {
        const char c = *p;
        if (c == 0) {
            playCursor = uint32_t(p - text.get());
            // Reaching the end without reading a channel ends playback: Begin clears the text and
            // starts recording.
            if (!readSomething) Begin();
            return;
        }
        if (c == '_') {
            ++p;
            break;
        }
        if (c == '\n') {
            ++line;
            ++p;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++p;
            continue;
        }
        if (c == '#') {
            while (*p != 0 && *p != '\n') ++p;
            continue;
        }
        size_t letters = 0;
        while (isLetter(p[letters])) ++letters;
        // Runs of no letters or more than 19 are skipped together with the character after them,
        // so a lone digit goes one character at a time.
        if (letters == 0 || letters > 19) {
            p += letters;
            if (*p != 0) ++p;  // the character that ends the run goes with it
            continue;
        }
        char name[20];
        std::memcpy(name, p, letters);
        name[letters] = 0;
        InputChannel& channel = FindChannel(name);
        char* end = nullptr;
        // With no number after the name strtof gives 0, so "A_" sets A to 0; "A1B-2_" sets A to 1
        // and B to -2.
        const float value = std::strtof(p + letters, &end);
        channel.value = value;
        channel.written = true;
        p = end != p + letters ? end : p + letters;
        readSomething = true;
    }
    playCursor = uint32_t(p - text.get());
}

// The search starts at searchCursor and wraps, so a channel read in the same order each frame is
// found with one comparison; nameComparisons adds the comparisons made.
InputChannel& InputLog::FindChannel(const char* name) {
    // Cursor and count in locals: the name bytes may alias the members, which would make every
    // comparison store and reload them.
    int32_t cursor = searchCursor;
    const int32_t count = channelCount;
    for (int32_t i = 0; i < count; ++i) {
        if (sameName(channels[cursor].name, name)) {
            searchCursor = cursor;
            nameComparisons += uint64_t(i) + 1;
            return channels[cursor];
        }
        cursor = cursor + 1 < count ? cursor + 1 : 0;
    }
    searchCursor = cursor;
    nameComparisons += uint64_t(count);
    InputChannel& added = channels[channelCount];
    std::snprintf(added.name, sizeof added.name, "%s", name);
    added.written = false;
    added.value = 0.0f;
    // Once the table is full the count is held at kChannelCapacity - 1, so each later new name
    // overwrites the last slot.
    if (++channelCount == kChannelCapacity) channelCount = kChannelCapacity - 1;
    if (searchCursor >= channelCount) searchCursor = 0;
    return added;
}

void InputLog::CopyChannels(InputLog& destination, InputLog& source) {
    for (int32_t i = 0; i < source.channelCount; ++i) {
        InputChannel& channel = destination.FindChannel(source.channels[i].name);
        // The lookup adds missing channels to a playing destination too, but only a non-playing
        // one gets values written, its own when injected is set.
        if (destination.mode == kPlay) continue;
        destination.WriteChannel(channel, destination.injected ? channel.value : source.channels[i].value);
    }
}

bool parseSha1Header(const char* data, int32_t length) {
    // The line is "# Sha1 ", 40 lowercase hex digits and a newline at offset 47; uppercase digits
    // are refused, and the digest covers the text after the line.
    if (length < InputLog::kSha1LineLength || std::strncmp(data, "# Sha1 ", 7) != 0 || data[47] != '\n') return false;
    uint8_t expected[20];
    for (int i = 0; i < 20; ++i) {
        int value = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = data[7 + 2 * i + k];
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        expected[i] = uint8_t(value);
    }
    uint8_t digest[20];
    sha1Kernel(digest, reinterpret_cast<const uint8_t*>(data) + InputLog::kSha1LineLength,
               size_t(length - InputLog::kSha1LineLength));
    return std::memcmp(digest, expected, sizeof digest) == 0;
}

namespace {

std::string escapedPercent(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        // Doubling each percent keeps path text literal in the format: "a%b" becomes "a%%b".
        escaped += c;
        if (c == '%') escaped += '%';
    }
    return escaped;
}

} // namespace

// The number is the digit run just before the file name's last dot: "logs/run042.inputs" gives
// fileNumber 42 and numberFormat "logs/run%03d", the extension dropped because MakeNumberedPath
// adds its own. A name with no digits gives 0 and a format without a conversion, so every n
// expands to the same stem.
void splitNumberedPath(const std::string& path, NumberFormat format) {
    const size_t separator = path.find_last_of("/\\");
    const size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot = path.rfind('.');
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
        std::snprintf(conversion, sizeof conversion, "%%0%dd", int(std::min<size_t>(digitsEnd - digitsStart, 999)));
        numberFormat += conversion;
    }
    g_inputLog.numberFormat = numberFormat;
}
