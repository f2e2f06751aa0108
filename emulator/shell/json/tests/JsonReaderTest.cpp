/*
 * Drives parseJsonDocument end to end. A table of documents and flags is checked against expected
 * codes and exact error messages, followed by checks of nesting depth, decoded tree values,
 * reported positions and allocation failure. The parse helper fills the error buffer with
 * "untouched" first, so a case can show that a failure wrote no message. Every root is released
 * with JsonNode::DeleteOwned, which accepts the null root of a failed parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "emulator/shell/json/JsonNode.h"

namespace {

struct Parsed {
    int32_t result;
    std::string message;
    JsonNode* root;
};

// 128 bytes holds every expected message; the copy into std::string stops at the first NUL.
Parsed parse(const std::string& text, uint32_t flags) {
    char message[128] = "untouched";
    JsonNode* root = nullptr;
    const int32_t result = parseJsonDocument(text.c_str(), message, sizeof message, flags, root);
    return {result, message, root};
}

// result holds raw codes: -1 for encoding, -2 for syntax, -3 for overflow.
struct ErrorCase {
    const char* text;
    uint32_t flags;
    int32_t result;   // 0: accepted
    const char* message;
};

TEST(JsonReader, AcceptsAndRefusesEachForm) {
    const ErrorCase cases[] = {
        {"\"text\"", 0, -2, "line 1, col 1: expected { or ["},
        {"  12", 0, -2, "line 1, col 3: expected { or ["},
        {"{\"a\":1,}", 0, -2, "line 1, col 8: expected \""},
        {"{\"a\":1,}", kJsonRelaxed, 0, ""},
        {"[1,2,]", kJsonRelaxed, 0, ""},
        {"[1 2]", 0, -2, "line 1, col 4: expected , or }"},
        {"[1}", 0, -2, "line 1, col 3: unexpected }"},
        {"[18446744073709551615]", 0, 0, ""},
        {"[18446744073709551616]", 0, -3, "line 1, col 2: overflow while parsing integer"},
        {"[-9223372036854775809]", 0, -3, "line 1, col 2: overflow while parsing integer"},
        {"[.5]", 0, -2, "line 1, col 2: leading or trailing decimal separator in real number"},
        {"[5.]", 0, -2, "line 1, col 2: leading or trailing decimal separator in real number"},
        {"[-.5]", 0, -2, "line 1, col 2: leading or trailing decimal separator in real number"},
        {"[.5, 5., -.5]", kJsonRelaxed, 0, ""},
        {"[1e999]", 0, -3, "line 1, col 2: overflow while parsing real number"},
        {"[+1]", 0, -2, "line 1, col 2: numbers may not begin with a +"},
        {"[1x]", 0, -2, "line 1, col 3: unexpected character: x"},
        {"[12", 0, -2, "line 1, col 4: unexpected end of file"},
        {"[\"a\tb\"]", 0, -2, "line 1, col 4: tab found in string"},
        {"[\"a\tb\"]", kJsonRelaxed, 0, ""},
        {"[\"a\nb\"]", 0, -2, "line 1, col 4: line break found in string"},
        {"[\"a\x01\"]", 0, -2, "line 1, col 4: ASCII control character 0x01 found in string"},
        {"[\"a\\q\"]", 0, -2, "line 1, col 4: invalid escape sequence"},
        {"[\"\\u12G4\"]", 0, -2, "line 1, col 3: expected an hexadecimal digit"},
        {"[\"\\udc00\"]", 0, -1, "line 1, col 3: trailing UTF-16 surrogate not preceded by a leading surrogate"},
        {"[\"\\ud83d x\"]", 0, -1, "line 1, col 3: leading UTF-16 surrogate not followed by a trailing surrogate"},
        {"[\"\xC0\x80\"]", 0, -1, "line 1, col 3: malformed UTF-8 character"},
        {"[\"\xED\xA0\x80\"]", 0, -1, "line 1, col 3: malformed UTF-8 character"},
        {"[\"\xC0\x80\"]", kJsonNoUtf8Check, 0, ""},
        {"[\"abc", 0, -2, "line 1, col 6: unexpected end of file"},
        {"[1] // comment", 0, 0, ""},   // text after the root container is not read
        {"// lead\n[1]", kJsonComments, 0, ""},
        {"// lead\n[1]", 0, -2, "line 1, col 1: expected { or ["},
        {"[1,\n  /* open\n */ 2, /* never\nclosed", kJsonComments, -2, "line 3, col 8: unclosed comment"},
        {"\t\"x\"", 0, -2, "line 1, col 5: expected { or ["},
        {"\r\n\r\n  {", 0, -2, "line 3, col 4: expected \""},
        {"{\"a\" 1}", 0, -2, "untouched"},
        {"[truex]", 0, -2, "line 1, col 6: expected , or }"},
    };
    // Messages are compared only for failures; an accepted case leaves "untouched" in the buffer,
    // not the empty string listed.
    for (const ErrorCase& c : cases) {
        Parsed parsed = parse(c.text, c.flags);
        EXPECT_EQ(parsed.result, c.result) << c.text;
        if (c.result != 0) {
            EXPECT_EQ(parsed.message, c.message) << c.text;
            EXPECT_EQ(parsed.root, nullptr) << c.text;
        }
        JsonNode::DeleteOwned(parsed.root);
    }
}

TEST(JsonReader, NestingDeeperThanTheLimitFails) {
    // The child at depth 257 fails after 257 brackets have been consumed, so the message points at
    // column 258, and the recursion stays bounded however long the input is.
    Parsed deep = parse(std::string(100000, '['), 0);
    EXPECT_EQ(deep.result, -2);
    EXPECT_EQ(deep.message, "line 1, col 258: nesting too deep");
    // 256 nested arrays reach exactly the depth limit and are accepted.
    Parsed fits = parse(std::string(kJsonMaximumDepth, '[') + std::string(kJsonMaximumDepth, ']'), 0);
    EXPECT_EQ(fits.result, 0);
    JsonNode::DeleteOwned(fits.root);
}

TEST(JsonReader, ValuesOfTheTree) {
    Parsed parsed = parse("{\"frames\": [1, 2], \"frame\": {\"x\": -0, \"r\": 1.5e3, \"n\": 7, \"t\": true, "
                          "\"z\": null, \"s\": \"\\u00e9\\ud83d\\ude00\\n\\/\"}}",
                          0);
    ASSERT_EQ(parsed.result, 0) << parsed.message;
    const JsonNode* root = parsed.root;
    EXPECT_EQ(root->type, kJsonObject);
    const JsonNode* frames = JsonNode::FindMember(*root, "frames");
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->type, kJsonArray);
    ASSERT_EQ(frames->childCount, 2u);
    EXPECT_EQ(frames->children[1]->type, kJsonInteger);
    EXPECT_EQ(frames->children[1]->integerValue, 2);
    EXPECT_EQ(frames->children[1]->name.length, 0u);
    const JsonNode* frame = JsonNode::FindMember(*root, "frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->type, kJsonObject);   // "frame" is not matched by "frames"
    EXPECT_EQ(JsonNode::FindMember(*root, "fram"), nullptr);
    const JsonNode* x = JsonNode::FindMember(*frame, "x");
    EXPECT_EQ(x->type, kJsonInteger);
    // -0 takes the strtoll path and becomes integer 0, not a real.
    EXPECT_EQ(x->integerValue, 0);
    const JsonNode* r = JsonNode::FindMember(*frame, "r");
    EXPECT_EQ(r->type, kJsonReal);
    // The integer path stops at '.', so strtod reads 1.5e3 as 1500.
    EXPECT_EQ(r->realValue, 1500.0);
    const JsonNode* n = JsonNode::FindMember(*frame, "n");
    EXPECT_EQ(n->type, kJsonInteger);
    // Integer nodes also carry their value as a double.
    EXPECT_EQ(n->realValue, 7.0);
    EXPECT_EQ(JsonNode::FindMember(*frame, "t")->integerValue, 1);
    EXPECT_EQ(JsonNode::FindMember(*frame, "z")->type, kJsonNull);
    const JsonNode* s = JsonNode::FindMember(*frame, "s");
    EXPECT_EQ(std::string(s->stringValue.data, s->stringValue.length), "\xC3\xA9\xF0\x9F\x98\x80\n/");
    EXPECT_EQ(s->line, 1u);
    JsonNode::DeleteOwned(parsed.root);

    // The largest unsigned 64-bit value parses through strtoull and stays an integer.
    Parsed unsignedMaximum = parse("[18446744073709551615]", 0);
    EXPECT_EQ(unsignedMaximum.root->children[0]->type, kJsonInteger);
    JsonNode::DeleteOwned(unsignedMaximum.root);
}

TEST(JsonReader, PositionsCountTabsLineBreaksAndSequences) {
    // A tab at column 1 puts the next character at column 5; "\r\n" is one line; an escape counts 2 columns,
    // a \u escape 6 and a UTF-8 sequence 1.
    Parsed parsed = parse("[\r\n\t1,\n\"\\n\\u00e9\xC3\xA9\", 2]", 0);
    ASSERT_EQ(parsed.result, 0) << parsed.message;
    EXPECT_EQ(parsed.root->children[0]->line, 2u);
    EXPECT_EQ(parsed.root->children[0]->column, 5u);
    EXPECT_EQ(parsed.root->children[2]->line, 3u);
    // Starting at column 1, each quote takes 1 and ", " takes 2, so the 2 lands at column 14.
    EXPECT_EQ(parsed.root->children[2]->column, 1u + 1 + 2 + 6 + 1 + 1 + 2);
    JsonNode::DeleteOwned(parsed.root);
}

// The allocator succeeds budget times and then fails. Every budget listed is below what this
// document needs, so each run stops at a different stage of building and must still return out of
// memory with a null root.
TEST(JsonReader, AllocationFailureReturnsOutOfMemory) {
    // Static so that the captureless lambda can use it and still convert to a plain function
    // pointer.
    static int remaining;
    void* (*original)(size_t, int32_t) = jsonAllocate;
    jsonAllocate = [](size_t size, int32_t) -> void* { return remaining-- > 0 ? malloc(size) : nullptr; };
    for (int budget : {0, 1, 2, 5}) {
        remaining = budget;
        Parsed parsed = parse("{\"a\": [1, 2, 3], \"b\": \"text\"}", 0);
        EXPECT_EQ(parsed.result, kJsonOutOfMemory) << budget;
        EXPECT_EQ(parsed.root, nullptr);
    }
    // Restored so that later tests get malloc again. EXPECT failures do not return early, so this
    // line is always reached.
    jsonAllocate = original;
}

} // namespace
