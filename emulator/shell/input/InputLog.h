#pragma once
// The input log: a text of named channels, one frame after another, recorded from the live inputs or
// played back into them. The global log (g_inputLog) records or plays the live run; the rollback
// recorder keeps a second one per segment. The log also holds the checkpoint numbering (the current
// number, the format that turns a number into a path and the replay-all switch).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct InputChannel {
    static constexpr size_t kNameCapacity = 23;  // at most 22 letters and the NUL
    char name[kNameCapacity] = {};
    bool written = false;  // the value stands in the text since the last Begin
    float value = 0.0f;
};

class InputLog {
public:
    static constexpr const char* kDefaultNumberFormat = "%03d";
    static constexpr const char* kHeaderLine = "# Inputs version 2.2.0426.0 (Ravik L.ARM)\n";
    // An hour of unchanged frames at 60 a second, so that recording never grows the text: "_" a
    // frame, a line feed every 60 frames, a timestamp line (at most 32 bytes) every 600, and room for
    // the header and the channels' first values.
    static constexpr uint32_t kInitialCapacity = 216000 + 216000 / 60 + 216000 / 600 * 32 + 4096;
    static constexpr int32_t kChannelCapacity = 32;
    static constexpr int32_t kSha1LineLength = 48;
    static constexpr int32_t kIdle = 0, kRecord = 1, kPlay = 2;

    bool injected = false;  // channel values come from another log, not from the live devices
    int32_t frameCount = 0;
    int32_t framesPerSecond = 60;
    int32_t fileNumber = 0;
    // A printf format with at most one "%0Nd" conversion. Text taken from a path has every '%'
    // doubled, so a file name never acts as a conversion.
    std::string numberFormat = kDefaultNumberFormat;
    bool replayAll = false;
    int32_t mode = kIdle;
    InputChannel channels[kChannelCapacity];
    int32_t channelCount = 0;
    int32_t searchCursor = 0;
    uint32_t playCursor = 0;  // offset of the next character to parse
    int32_t line = 0;
    std::unique_ptr<char[]> text;  // NUL-terminated
    uint32_t capacity = 0;
    uint32_t writeEnd = 0;  // offset of the recorded text's end
    uint64_t nameComparisons = 0;  // FindChannel's string comparisons, for the lookup-cost check

    // n printed with numberFormat, then ".inputs" (kind 'i') or ".break" (kind 's'); a prefix goes in
    // front of the file-name part.
    std::string MakeNumberedPath(int32_t n, char kind, const char* prefix = nullptr) const;
    std::string MakeCurrentNumberedPath(char kind, const char* prefix = nullptr) const {
        return MakeNumberedPath(fileNumber, kind, prefix);
    }

    // Starts a new text in record mode with the header line; the channel values stay, their written
    // flags clear.
    void Begin();
    // Appends at writeEnd, growing the buffer when needed. A failed growth stops recording (one
    // message) and keeps the text written so far.
    void Append(std::string_view s);
    // In record mode writes "name value" unless the channel already shows that value; in every mode
    // stores the value. The unchanged case, every channel of almost every frame, stays in line.
    void WriteChannel(InputChannel& channel, float value) {
        if (mode == kRecord && !(channel.written && channel.value == value)) writeChannelText(channel, value);
        channel.value = value;
        channel.written = true;
    }
    void WritePending();
    // Closes one frame: frameCount + 1 and, when recording, pending channels, "_", newline, timestamp.
    void EndFrame();
    void WriteTimestamp(const char* label);
    // The text; length is the played part in play mode, the whole text otherwise.
    const char* GetText(int32_t& length) const;
    // Plays a copy of data (length bytes; Load adds its own NUL). A leading "# Sha1 " line is
    // checked when asked and skipped; a mismatch refuses the load and leaves the log as it was.
    bool Load(const char* data, uint32_t length, bool checkSha1);
    // A buffer of exactly size bytes (contents discarded unless size equals the capacity); null when
    // it cannot be allocated.
    char* Reserve(uint32_t size);
    // Applies the next frame's assignments; at the end of the text in a call that read nothing the
    // log turns to recording.
    void PlayFrame();
    InputChannel& FindChannel(const char* name);
    static void CopyChannels(InputLog& destination, InputLog& source);

    std::string_view Text() const { return text ? std::string_view(text.get(), writeEnd) : std::string_view(); }

private:
    void writeChannelText(const InputChannel& channel, float value);

    bool growthFailed_ = false;
};

// A channel value as an integer; values outside the 32-bit range (or not numbers) give 0.
inline int64_t channelInteger(float value) {
    return value >= -2147483648.0f && value < 4294967296.0f ? int64_t(value) : 0;
}

// True when data starts with a "# Sha1 " line whose 40 digits are the SHA-1 of the bytes after it.
bool parseSha1Header(const char* data, int32_t length);

// The log the replay agent plays and records.
extern InputLog g_inputLog;

enum class NumberFormat : uint8_t { Keep, Replace };

// Reads base, digit run and extension from path: fileNumber = the digits' value (0 without digits);
// with Replace, numberFormat = base + "%0<digits>d" (the base alone without digits).
void splitNumberedPath(const std::string& path, NumberFormat format);
