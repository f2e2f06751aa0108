#pragma once
// The global input log. This holds its checkpoint numbering (the current number, the format that
// turns a number into a path and the replay-all switch) and the recording switch start-up sets; the
// log text, its channels and playback join it with the input-log unit.

#include <cstdint>
#include <string>
#include <string_view>

class InputLog {
public:
    static constexpr const char* kDefaultNumberFormat = "%03d";

    bool recording = false;
    uint32_t framesPerSecond = 60;
    int32_t fileNumber = 0;
    // A printf format with at most one "%0Nd" conversion. Text taken from a path has every '%'
    // doubled, so a file name never acts as a conversion.
    std::string numberFormat = kDefaultNumberFormat;
    bool replayAll = false;
    std::string text;

    // n printed with numberFormat, then ".inputs" (kind 'i') or ".break" (kind 's'); a prefix goes in
    // front of the file-name part.
    std::string MakeNumberedPath(int32_t n, char kind, const char* prefix = nullptr) const;
    std::string MakeCurrentNumberedPath(char kind, const char* prefix = nullptr) const {
        return MakeNumberedPath(fileNumber, kind, prefix);
    }

    // Restarts the log for recording from the next frame.
    void Begin();
    void Append(std::string_view line) { text += line; }
};

// The log the replay agent plays and records.
extern InputLog g_inputLog;

enum class NumberFormat : uint8_t { Keep, Replace };

// Reads base, digit run and extension from path: fileNumber = the digits' value (0 without digits);
// with Replace, numberFormat = base + "%0<digits>d" (the base alone without digits).
void splitNumberedPath(const std::string& path, NumberFormat format);
