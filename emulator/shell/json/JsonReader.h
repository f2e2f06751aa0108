#pragma once
// A pull parser over NUL-terminated JSON text: one reader per open container, each reading the elements of
// its parent's current container. Errors are negative codes with a "line %u, col %u: " message.

#include <cstdint>

// Flags relaxing the grammar.
inline constexpr uint32_t kJsonRelaxed = 1;         // control characters in strings, ".5" / "5.", trailing commas
inline constexpr uint32_t kJsonNoUtf8Check = 2;
inline constexpr uint32_t kJsonComments = 4;        // "//" and "/* */"

// Token kinds; a negative token is an error code.
enum JsonToken : int32_t {
    kJsonNone = 0,
    kJsonObject = 1,
    kJsonArray = 2,
    kJsonString = 3,
    kJsonInteger = 4,
    kJsonReal = 5,
    kJsonBoolean = 6,
    kJsonNull = 7,
};

inline constexpr int32_t kJsonEncodingError = -1;
inline constexpr int32_t kJsonSyntaxError = -2;
inline constexpr int32_t kJsonOverflow = -3;
inline constexpr int32_t kJsonOutOfMemory = -4;

// Containers nested deeper than this fail: the tree is built by recursion.
inline constexpr uint32_t kJsonMaximumDepth = 256;

struct JsonRawText {
    const char* data = nullptr;   // into the document, escapes not decoded
    uint32_t length = 0;
};

struct JsonPosition {
    const char* cursor = nullptr;
    uint32_t line = 1, column = 1;
    char* errorBuffer = nullptr;
    uint32_t errorSize = 0;
    uint32_t flags = 0;
};

class JsonReader {
public:
    JsonPosition position;
    int32_t token = kJsonNone;
    JsonRawText name;
    uint32_t tokenLine = 0, tokenColumn = 0;
    JsonReader* parent = nullptr;
    uint32_t depth = 0;
    int64_t integerValue = 0;
    double realValue = 0.0;
    JsonRawText stringValue;
    JsonPosition resume;   // written by a child reader when it closes this reader's container
    bool ended = false;

    int32_t SkipWhitespace();
    int32_t ParseString(JsonRawText& out);
    int32_t ReadHex4();
    int32_t ParseValue();
    int32_t ReadElement();
    static void EnterContainer(JsonReader& child, JsonReader& parent);
    int32_t Next();
    void FormatError(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    char Peek() const { return *position.cursor; }
    void Step() {
        ++position.cursor;
        ++position.column;
    }
    void LineBreak();
    int32_t Fail(int32_t code) { return token = code; }
    // Consumes the closing bracket of this reader's container and hands the position to the parent.
    int32_t Close();
    bool ClosesContainer(char c) const;
};

bool isValueDelimiter(const char* character);
