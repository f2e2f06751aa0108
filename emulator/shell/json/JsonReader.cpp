/*
 * Tokenizes JSON text in place with one reader per open container. EnterContainer starts a child
 * reader at the parent's position and reads its first element. Next steps past the current element
 * to the one after it. Close consumes the closing bracket and writes the position after it into
 * the parent's resume, which the parent's Next jumps to. Once a reader's token is negative, Fail
 * has stored the error code and Next returns it at once. Strings are validated but left as raw
 * slices; numbers and words are converted here. Line and column advance as characters are consumed
 * and prefix every error message.
 */
#include "emulator/shell/json/JsonReader.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only called after isHexDigit has passed, so anything that is not 0-9 or a-f is taken as A-F.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

bool inRange(unsigned char c, unsigned low, unsigned high) { return c >= low && c <= high; }

// Length of the well-formed UTF-8 sequence at text, 0 when it is malformed.
uint32_t utf8SequenceLength(const unsigned char* text) {
    const unsigned char lead = text[0];
    if (lead < 0x80) return 1;
    // The second-byte bounds are narrowed after E0, ED, F0 and F4 to refuse overlong forms, UTF-16
    // surrogates and code points above 0x10FFFF. ED A0 80 fails because A0 is above 0x9F, and C0
    // 80 fails because C0 is below C2.
    unsigned secondLow = 0x80, secondHigh = 0xBF;
    uint32_t length;
    if (inRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (inRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (inRange(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        return 0;
    }
    // Checking stops at the first bad byte, so a NUL that ends the text mid-sequence is refused
    // before anything past it is read.
    if (!inRange(text[1], secondLow, secondHigh)) return 0;
    for (uint32_t i = 2; i < length; ++i)
        if (!inRange(text[i], 0x80, 0xBF)) return 0;
    return length;
}

} // namespace

bool isValueDelimiter(const char* character) {
    switch (character[0]) {
    case ' ': case '\t': case '\n': case '\r': case ',': case ']': case '}': return true;
    case '/': return character[1] == '/' || character[1] == '*';
    default: return false;
    }
}

// The prefix uses the current position, so callers move position to where the message should point
// before calling. Without a buffer nothing is written. If the prefix alone fills the buffer the
// message is dropped, and snprintf truncates the rest to errorSize.
void JsonReader::FormatError(const char* format, ...) {
    if (position.errorBuffer == nullptr || position.errorSize == 0) return;
    const int prefix = snprintf(position.errorBuffer, position.errorSize, "line %u, col %u: ", position.line,
                                position.column);
    if (prefix < 0 || static_cast<uint32_t>(prefix) >= position.errorSize) return;
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(position.errorBuffer + prefix, position.errorSize - prefix, format, arguments);
    va_end(arguments);
}

// A lone '\r' also counts as a line break.
void JsonReader::LineBreak() {
    // "\r\n" is one line break.
    if (position.cursor[0] == '\r' && position.cursor[1] == '\n') ++position.cursor;
    ++position.cursor;
    ++position.line;
    position.column = 1;
}

// Returns 0 at the first character that is neither whitespace nor, with kJsonComments, a comment.
// A line comment stops at the line end so that the next pass counts the break.
int32_t JsonReader::SkipWhitespace() {
    for (;;) {
        const char c = Peek();
        if (c == ' ') {
            Step();
        } else if (c == '\t') {
            ++position.cursor;
            // Tabs advance to the next column of the form 4k + 1. Columns 1, 3 and 4 each go to 5,
            // and column 5 goes to 9.
            position.column += 1 + ((4 - position.column % 4) % 4);
        } else if (c == '\n' || c == '\r') {
            LineBreak();
        } else if ((position.flags & kJsonComments) != 0 && c == '/' && position.cursor[1] == '/') {
            while (Peek() != '\0' && Peek() != '\n' && Peek() != '\r') Step();
        } else if ((position.flags & kJsonComments) != 0 && c == '/' && position.cursor[1] == '*') {
            const JsonPosition start = position;
            Step();
            Step();
            for (;;) {
                const char inside = Peek();
                if (inside == '\0') {
                    position = start;
                    FormatError("unclosed comment");
                    return Fail(kJsonSyntaxError);
                }
                if (inside == '*' && position.cursor[1] == '/') {
                    Step();
                    Step();
                    break;
                }
                if (inside == '\n' || inside == '\r') {
                    LineBreak();
                } else {
                    Step();
                }
            }
        } else {
            return 0;
        }
    }
}

// Reads the four characters at cursor without moving it. Returns 0 to 0xFFFF, or the syntax code
// with token left unchanged so the caller passes it to Fail. A NUL fails the digit test, so
// nothing past the end is read.
int32_t JsonReader::ReadHex4() {
    int32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (!isHexDigit(position.cursor[i])) {
            FormatError("expected an hexadecimal digit");
            return kJsonSyntaxError;
        }
        value = value * 16 + hexValue(position.cursor[i]);
    }
    return value;
}

int32_t JsonReader::ParseString(JsonRawText& out) {
    if (Peek() != '"') {
        FormatError("expected \"");
        return Fail(kJsonSyntaxError);
    }
    Step();
    const char* start = position.cursor;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(Peek());
        if (c == '"') break;
        if (c == '\0') {
            FormatError("unexpected end of file");
            return Fail(kJsonSyntaxError);
        }
        if (c < 0x20) {
            // kJsonRelaxed lets any control character through, but a raw line break then adds a
            // column, not a line.
            if ((position.flags & kJsonRelaxed) == 0) {
                if (c == '\r' || c == '\n') FormatError("line break found in string");
                else if (c == '\t') FormatError("tab found in string");
                else FormatError("ASCII control character 0x%02X found in string", c);
                return Fail(kJsonSyntaxError);
            }
            Step();
        } else if (c == '\\') {
            const char escaped = position.cursor[1];
            if (escaped != 'u') {
                // strchr also finds the terminating NUL, so the explicit '\0' test is what refuses
                // a backslash at the end of the text.
                if (std::strchr("\"\\/bfnrt", escaped) == nullptr || escaped == '\0') {
                    FormatError("invalid escape sequence");
                    return Fail(kJsonSyntaxError);
                }
                position.cursor += 2;
                position.column += 2;
                continue;
            }
            position.cursor += 2;
            const int32_t value = ReadHex4();
            if (value < 0) return Fail(value);
            if (value >= 0xDC00 && value <= 0xDFFF) {
                FormatError("trailing UTF-16 surrogate not preceded by a leading surrogate");
                return Fail(kJsonEncodingError);
            }
            if (value >= 0xD800 && value <= 0xDBFF) {
                // cursor is still on the first of the four digits, so [4] and [5] are the two
                // characters after them. ReadHex4 has already ruled out a NUL among the digits.
                if (position.cursor[4] != '\\' || position.cursor[5] != 'u') {
                    FormatError("leading UTF-16 surrogate not followed by a trailing surrogate");
                    return Fail(kJsonEncodingError);
                }
                // Moves to the second group's digits; errors there still report the column of the
                // first backslash.
                position.cursor += 6;
                const int32_t low = ReadHex4();
                if (low < 0) return Fail(low);
                if (low < 0xDC00 || low > 0xDFFF) {
                    FormatError("leading UTF-16 surrogate not followed by a trailing surrogate");
                    return Fail(kJsonEncodingError);
                }
                position.cursor += 4;
                position.column += 12;
            } else {
                position.cursor += 4;
                position.column += 6;
            }
        } else if (c >= 0x80 && (position.flags & kJsonNoUtf8Check) == 0) {
            const uint32_t length = utf8SequenceLength(reinterpret_cast<const unsigned char*>(position.cursor));
            if (length == 0) {
                FormatError("malformed UTF-8 character");
                return Fail(kJsonEncodingError);
            }
            position.cursor += length;
            ++position.column;
        } else {
            Step();
        }
    }
    out.data = start;
    out.length = static_cast<uint32_t>(position.cursor - start);
    Step();
    return 0;
}

// Sets token and its data for the value at the cursor. Containers only consume their opening
// bracket; their contents are read by a child reader.
int32_t JsonReader::ParseValue() {
    const char c = Peek();
    if (c == '"') {
        const int32_t result = ParseString(stringValue);
        if (result < 0) return result;
        token = kJsonString;
        return 0;
    }
    if (c == '{' || c == '[') {
        Step();
        token = c == '{' ? kJsonObject : kJsonArray;
        return 0;
    }
    static constexpr struct {
        const char* text;
        int32_t token;
        int64_t value;
    } kWords[] = {{"false", kJsonBoolean, 0}, {"true", kJsonBoolean, 1}, {"null", kJsonNull, 0}};
    // Words match as prefixes with no delimiter check, so "truex" reads true and leaves the x for
    // Next to refuse at col 6.
    for (const auto& word : kWords) {
        const size_t length = std::strlen(word.text);
        if (std::strncmp(position.cursor, word.text, length) == 0) {
            position.cursor += length;
            position.column += static_cast<uint32_t>(length);
            token = word.token;
            integerValue = word.value;
            return 0;
        }
    }
    if (c == '+') {
        FormatError("numbers may not begin with a +");
        return Fail(kJsonSyntaxError);
    }

    // Tries an integer first: strtoll for a leading '-', strtoull otherwise, so values up to
    // 18446744073709551615 are accepted and stored through a cast to int64_t.
    char* used = nullptr;
    errno = 0;
    bool overflow;
    int64_t integer;
    double integerAsReal;
    if (c == '-') {
        const long long value = std::strtoll(position.cursor, &used, 10);
        // Both functions report a range error by returning their limit with errno set to ERANGE,
        // which is why errno was cleared first.
        overflow = value == INT64_MIN && errno == ERANGE;
        integer = value;
        integerAsReal = static_cast<double>(value);
    } else {
        const unsigned long long value = std::strtoull(position.cursor, &used, 10);
        overflow = value == UINT64_MAX && errno == ERANGE;
        integer = static_cast<int64_t>(value);
        integerAsReal = static_cast<double>(value);
    }
    integerValue = integer;
    // The digits must end at a delimiter to make an integer. "1.5e3" stops at '.' and falls
    // through to strtod. An overflow error points at the value's start, for example col 2 in
    // "[18446744073709551616]".
    if (used != position.cursor && isValueDelimiter(used)) {
        if (overflow) {
            FormatError("overflow while parsing integer");
            return Fail(kJsonOverflow);
        }
        realValue = integerAsReal;
        position.column += static_cast<uint32_t>(used - position.cursor);
        position.cursor = used;
        token = kJsonInteger;
        return 0;
    }

    // Cleared again because strtoll or strtoull may have set it.
    errno = 0;
    const char* start = position.cursor;
    realValue = std::strtod(start, &used);
    const bool realOverflow = errno == ERANGE;
    // The cursor is moved onto the offending character so the message names it and points at it.
    // "[1x]" reports x at col 3, and "[12" reaches the NUL at col 4.
    if (used == start || !isValueDelimiter(used)) {
        position.column += static_cast<uint32_t>(used - start);
        position.cursor = used;
        if (Peek() == '\0') FormatError("unexpected end of file");
        else FormatError("unexpected character: %c", Peek());
        return Fail(kJsonSyntaxError);
    }
    // In strict mode ".5", "-.5" and "5." are refused, with the message pointing at the value's
    // start because position has not moved yet.
    if ((position.flags & kJsonRelaxed) == 0 &&
        (start[0] == '.' || (start[0] == '-' && start[1] == '.') || used[-1] == '.')) {
        FormatError("leading or trailing decimal separator in real number");
        return Fail(kJsonSyntaxError);
    }
    if (realOverflow) {
        FormatError("overflow while parsing real number");
        return Fail(kJsonOverflow);
    }
    position.column += static_cast<uint32_t>(used - start);
    position.cursor = used;
    token = kJsonReal;
    return 0;
}

// Reads a "name": prefix when the parent is an object, then the value, then whitespace, leaving
// the cursor on the next ',' or bracket. tokenLine and tokenColumn mark where the element begins,
// at its name for members. resume is cleared so Next knows a container element has not been walked
// yet.
int32_t JsonReader::ReadElement() {
    token = kJsonNone;
    tokenLine = position.line;
    tokenColumn = position.column;
    resume = JsonPosition{};
    if (parent != nullptr && parent->token == kJsonObject) {
        const int32_t result = ParseString(name);
        if (result < 0) return Fail(result);
        if (SkipWhitespace() < 0) return token;
        // Fails without calling FormatError, so the buffer keeps whatever it held before.
        if (Peek() != ':') return Fail(kJsonSyntaxError);
        Step();
        if (SkipWhitespace() < 0) return token;
    }
    const int32_t result = ParseValue();
    if (result < 0) return Fail(result);
    if (SkipWhitespace() < 0) return token;
    return 0;
}

// The bracket must match the parent's kind, so '}' inside an array does not close it. The parent
// check also guarantees that Close has a parent to write to.
bool JsonReader::ClosesContainer(char c) const {
    return parent != nullptr && ((c == '}' && parent->token == kJsonObject) || (c == ']' && parent->token == kJsonArray));
}

// Skips whitespace after the bracket before handing the position to the parent through resume. A
// whitespace failure returns before ended is set, and callers then see the negative token.
int32_t JsonReader::Close() {
    Step();
    if (SkipWhitespace() < 0) return token;
    parent->resume = position;
    ended = true;
    return 0;
}

// Depth is one more than the parent's; the root reader has depth 0, so 256 nested arrays put the
// deepest child at depth 256 and a 257th fails. The child's token tells the caller whether it is
// on a first element, on none for an empty container, or on an error.
void JsonReader::EnterContainer(JsonReader& child, JsonReader& parent) {
    child.position = parent.position;
    child.parent = &parent;
    child.depth = parent.depth + 1;
    child.name = JsonRawText{};
    child.stringValue = JsonRawText{};
    child.ended = false;
    if (child.depth > kJsonMaximumDepth) {
        child.FormatError("nesting too deep");
        child.token = kJsonSyntaxError;
        return;
    }
    if (child.ClosesContainer(child.Peek())) {
        // An empty container yields no element: token stays none and the reader is ended at once.
        child.token = kJsonNone;
        child.Close();
        return;
    }
    child.ReadElement();
}

int32_t JsonReader::Next() {
    if (token < 0) return token;
    if (token == kJsonObject || token == kJsonArray) {
        // A container element that nothing has read into has no resume yet. A throwaway child
        // walks it here to find its end, failing this reader if the walk fails.
        if (resume.cursor == nullptr) {
            JsonReader child;
            EnterContainer(child, *this);
            while (!child.ended) {
                if (child.token < 0) return Fail(child.token);
                child.Next();
            }
            if (child.token < 0) return Fail(child.token);
        }
        position = resume;
    }
    const char c = Peek();
    if (c == ',') {
        Step();
        if (SkipWhitespace() < 0) return token;
        // A trailing comma before the closing bracket is allowed only in relaxed mode. In strict
        // mode ReadElement meets the bracket and fails.
        if ((position.flags & kJsonRelaxed) != 0 && ClosesContainer(Peek())) return Close();
        return ReadElement();
    }
    if (c == ']' || c == '}') {
        if (ClosesContainer(c)) return Close();
        FormatError("unexpected %c", c);
        return Fail(kJsonSyntaxError);
    }
    // This message is used inside arrays too; "[1 2]" reports it at col 4.
    FormatError("expected , or }");
    return Fail(kJsonSyntaxError);
}
