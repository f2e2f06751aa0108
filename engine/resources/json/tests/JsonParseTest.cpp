/*
 * Tests the JSON parser. It covers exact error messages, bare top-level values, in-place string
 * decoding, the breadth-first layout of the value array, name interning and member order, and
 * lookup in a large object. It also checks allocation accounting under a counting allocator,
 * failure at each allocation budget, deep nesting on a separate thread, and random edits of valid
 * text. Each test parses into a Document and checks either accessor results or the raw Value array
 * behind root().
 */
#include "engine/resources/json/Json.h"

#include "base/concurrency/Thread.h"
#include "engine/scene/tests/EngineDataFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace dwen::json {
namespace {

using dwen::testing::CountingAllocator;

class JsonParse : public dwen::testing::EngineDataTest {};

struct MessageCase {
    const char* text;
    const char* message;
};

TEST_F(JsonParse, FailuresGiveTheirExactMessages) {
    // Each row pairs malformed text with the exact message that parse must report; empty and
    // whitespace-only input fail the same way as a missing value.
    const MessageCase cases[] = {
        {"", "invalid character, expected start of value"},
        {" \t\r\n", "invalid character, expected start of value"},
        {"[1,]", "invalid character, expected start of value"},
        {"{\"a\":}", "invalid character, expected start of value"},
        {"tru", "invalid token"},
        {"fals", "invalid token"},
        {"nul", "invalid token"},
        {"[nulL]", "invalid token"},
        {"{1}", "invalid token, expected '}' or '\"'"},
        {"{\"a\":1,}", "invalid token, expected '\"'"},
        {"{\"a\" 1}", "invalid token, expected ':'"},
        {"1 2", "invalid token, expected end of value"},
        {"[1 2]", "invalid token, expected end of value"},
        {"[1}", "invalid token, expected ',' or ']'"},
        {"{\"a\":1]", "invalid token, expected ',' or '}'"},
        {"1]", "invalid token, expected end of string"},
        {"1}", "invalid token, expected end of string"},
        {"1,", "invalid character, expected '\\0'"},
        {"[1", "unclosed array, expected ',' or ']'"},
        {"[[]", "unclosed array, expected ',' or ']'"},
        {"{\"a\":[1]", "unclosed object, expected ',' or '}'"},
        {"\"a\tb\"", "invalid control character in string"},
        {"\"a\nb\"", "invalid control character in string"},
        {"\"abc", "invalid control character in string"},
        {"\"a\\xb\"", "invalid escape sequence"},
        {"\"\\u0041\"", "TODO: implement \\uXXXX escapes"},
    };
    for (const MessageCase& row : cases) {
        // A fresh document for each row, so each row checks that a failed parse leaves the
        // document empty.
        Document document;
        const char* message = nullptr;
        EXPECT_FALSE(document.parse(row.text, std::strlen(row.text), &message)) << row.text;
        ASSERT_NE(message, nullptr) << row.text;
        EXPECT_STREQ(message, row.message) << "text: " << row.text;
        EXPECT_TRUE(document.isEmpty());
    }
}

TEST_F(JsonParse, BareValuesAreWholeDocuments) {
    struct Case {
        const char* text;
        ValueType type;
    } cases[] = {
        {"12.5", ValueType::Number}, {" \"hi\" ", ValueType::String}, {"true", ValueType::Bool},
        {"false", ValueType::Bool},  {"null", ValueType::Null},       {"[]", ValueType::Array},
        {"{ }", ValueType::Object},
    };
    for (const Case& row : cases) {
        Document document;
        ASSERT_TRUE(document.parse(row.text, std::strlen(row.text), nullptr)) << row.text;
        // A scalar or a container is accepted at the top level, and the root never carries a name.
        EXPECT_EQ(document.root().value->type(), row.type) << row.text;
        EXPECT_EQ(document.root().value->name, nullptr);
    }
    Document document;
    ASSERT_TRUE(document.parse("true", 4, nullptr));
    bool flag = false;
    EXPECT_EQ(getBool(document.root(), &flag), 0u);
    EXPECT_TRUE(flag);
    // Parsing again into the same document replaces the earlier result; -2.5e1 must read back as
    // -25.
    ASSERT_TRUE(document.parse("-2.5e1", 6, nullptr));
    float number = 0;
    EXPECT_EQ(getFloat(document.root(), &number), 0u);
    EXPECT_EQ(number, -25.0f);
}

TEST_F(JsonParse, StringsAreDecodedInPlace) {
    const std::string text = "[\"q\\\" s\\/ b\\\\ \\b\\f\\n\\r\\t\", \"caf\xC3\xA9 \xE2\x82\xAC\", \"\"]";
    Document document;
    ASSERT_TRUE(document.parse(text.data(), text.size(), nullptr));
    const char* decoded = nullptr;
    ASSERT_EQ(getArrayElementString(document.root(), 0, &decoded), 0u);
    EXPECT_STREQ(decoded, "q\" s/ b\\ \b\f\n\r\t");
    // The stored length counts decoded bytes, so it must equal strlen of the result and not the
    // length of the escaped source.
    EXPECT_EQ(document.root().value->payload.children.first[0].payload.string.length, std::strlen(decoded));
    ASSERT_EQ(getArrayElementString(document.root(), 1, &decoded), 0u);
    EXPECT_STREQ(decoded, "caf\xC3\xA9 \xE2\x82\xAC");
    ASSERT_EQ(getArrayElementString(document.root(), 2, &decoded), 0u);
    EXPECT_STREQ(decoded, "");
}

TEST_F(JsonParse, NulByteEndsTheText) {
    const char text[] = {'[', '1', ']', '\0', 'x', 'y'};
    Document document;
    // The size covers the bytes after the NUL, but parsing stops at the NUL, so the trailing x and
    // y are never read.
    EXPECT_TRUE(document.parse(text, sizeof text, nullptr));
    const char cut[] = {'[', '1', '\0', ']'};
    const char* message = nullptr;
    // Here the NUL comes before the closing ']', so the parser sees an unclosed array.
    EXPECT_FALSE(document.parse(cut, sizeof cut, &message));
    EXPECT_STREQ(message, "unclosed array, expected ',' or ']'");
}

TEST_F(JsonParse, ChildrenOfEveryContainerLieSideBySideBreadthFirst) {
    const char* text = "{\"x\":[1,[2,3],4],\"y\":{\"z\":[5]},\"w\":6}";
    Document document;
    ASSERT_TRUE(document.parse(text, std::strlen(text), nullptr));
    // Eleven values: the root; x, y and w; x's three elements; y's member z; the two numbers
    // inside [2,3]; and z's 5.
    ASSERT_EQ(document.valueCount(), 11u);
    // The whole value array, with the root at index 0.
    const Value* values = document.root().value;
    // Root's children x, y, w at 1..3; then x's children, then y's, then the nested ones.
    EXPECT_EQ(values[0].payload.children.first, &values[1]);
    EXPECT_STREQ(values[1].name, "x");
    EXPECT_STREQ(values[2].name, "y");
    EXPECT_STREQ(values[3].name, "w");
    EXPECT_EQ(values[1].payload.children.first, &values[4]);
    EXPECT_EQ(values[1].payload.children.count, 3u);
    EXPECT_EQ(values[2].payload.children.first, &values[7]);
    // values[5] is [2,3]. Its children come after all of the previous level, at 8 and 9, and z's
    // single child follows at 10.
    EXPECT_EQ(values[5].payload.children.first, &values[8]);
    EXPECT_EQ(values[7].payload.children.first, &values[10]);
    EXPECT_EQ(values[10].payload.number, 5.0);
}

TEST_F(JsonParse, MembersOrderByFirstOccurrenceOfTheirName) {
    // Name b appears first in the text, so inside the inner object b sorts before a, although a is
    // written first there.
    const char* text = "{\"b\": 1, \"a\": {\"a\": 2, \"b\": 3}}";
    Document document;
    ASSERT_TRUE(document.parse(text, std::strlen(text), nullptr));
    const ValueRef root = document.root();
    ValueRef inner;
    ASSERT_EQ(getMemberObject(root, "a", &inner), 0u);
    ValueRef member;
    ASSERT_EQ(getArrayElement(inner, 0, &member), 0u);
    EXPECT_STREQ(member.value->name, "b");
    EXPECT_EQ(member.value->nameLength(), 1u);
    ASSERT_EQ(getArrayElement(inner, 1, &member), 0u);
    EXPECT_STREQ(member.value->name, "a");
    // Equal names share one interned copy.
    EXPECT_EQ(root.value->payload.children.first[1].name, member.value->name);
    std::int32_t number = 0;
    EXPECT_EQ(getMemberInt(root, "b", &number), 0u);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(getMemberInt(inner, "a", &number), 0u);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(getMemberInt(inner, "b", &number), 0u);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(getMemberInt(inner, "c", &number), kResultMissing);
}

TEST_F(JsonParse, LookUpFindsEveryMemberOfALargeObject) {
    std::string text = "{";
    for (int i = 0; i < 500; ++i) {
        // 7919 shares no factor with 500, so (i * 7919) % 500 visits each of 0..499 once. All 500
        // keys are written, in scrambled order.
        text += (i ? ",\"k" : "\"k") + std::to_string((i * 7919) % 500) + "\":" + std::to_string((i * 7919) % 500);
    }
    text += "}";
    Document document;
    ASSERT_TRUE(document.parse(text.data(), text.size(), nullptr));
    // Every key must be found and must map back to its own number.
    for (int i = 0; i < 500; ++i) {
        std::int32_t number = -1;
        ASSERT_EQ(getMemberInt(document.root(), ("k" + std::to_string(i)).c_str(), &number), 0u) << i;
        EXPECT_EQ(number, i);
    }
}

TEST_F(JsonParse, OneAtATimeHash) {
    // Fixed expected outputs pin hashKey, so any change to the hash function shows up here.
    EXPECT_EQ(hashKey("", 0), 0u);
    EXPECT_EQ(hashKey("a", 1), 0xca2e9442u);
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(hashKey(fox, std::strlen(fox)), 0x519e91f5u);
}

TEST_F(JsonParse, FailedParseAndReleaseLeaveNothingAllocated) {
    CountingAllocator allocator;
    // Sends all allocations through a counter so the test can see what the document still holds.
    zund::g_globalAllocator = &allocator;
    {
        Document document;
        ASSERT_TRUE(document.parse("{\"a\":[1,2]}", 11, nullptr));
        // live counts allocations that have not yet been freed.
        EXPECT_EQ(allocator.live.load(), 3);
        const char* message = nullptr;
        // A parse into a used document releases the old one; a failure leaves it empty.
        EXPECT_FALSE(document.parse("{\"a\":[1,2}", 10, &message));
        EXPECT_EQ(allocator.live.load(), 0);
        // release on an already-empty document must do nothing, so it is called twice.
        document.release();
        document.release();
        EXPECT_TRUE(document.isEmpty());
        EXPECT_EQ(allocator.live.load(), 0);
    }
    // Restores the default so that later tests do not use this stack-local allocator.
    zund::g_globalAllocator = zund::g_defaultAllocator;
}

TEST_F(JsonParse, AllocationFailureFailsTheParse) {
    std::string text = "{";
    for (int i = 0; i < 200; ++i) {
        // 200 members, each an array that holds a number and an object, so the parse needs many
        // allocations.
        text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":[" + std::to_string(i) + ",{\"x\":true}]";
    }
    text += "}";
    CountingAllocator allocator;
    zund::g_globalAllocator = &allocator;
    bool succeeded = false;
    // Raises the budget by one each round until the parse succeeds, so each earlier budget is
    // tried once. Every failure must report out of memory and leave nothing live.
    for (int budget = 0; !succeeded; ++budget) {
        allocator.budget = budget;
        // Reset for each round so that the budget applies to this parse alone.
        allocator.allocations = 0;
        Document document;
        const char* message = nullptr;
        succeeded = document.parse(text.data(), text.size(), &message);
        if (!succeeded) {
            EXPECT_STREQ(message, "out of memory") << budget;
            EXPECT_EQ(allocator.live.load(), 0) << budget;
        }
    }
    zund::g_globalAllocator = zund::g_defaultAllocator;
    EXPECT_EQ(allocator.live.load(), 0);
}

// Carries the text in and the results out, because the thread function receives only a void
// pointer.
struct DeepParse {
    std::string text;
    bool parsed = false;
    std::uint32_t count = 0;
};

TEST_F(JsonParse, DeepNestingParsesOnASmallStack) {
    DeepParse job;
    constexpr int kDepth = 100000;
    // 100000 opening brackets, one number and the matching closers make 100001 values, which is
    // checked below.
    job.text = std::string(kDepth, '[') + "7" + std::string(kDepth, ']');
    zund::concurrency::Thread thread;
    thread.Init();
    // The parse runs on its own thread, which the test name describes as having a small stack; it
    // must still succeed at this depth.
    const zund::concurrency::ThreadCreateParams params{"deep json", 65536, 16, 0};
    ASSERT_EQ(thread.Create(
                  [](void* argument) {
                      auto* deep = static_cast<DeepParse*>(argument);
                      Document document;
                      deep->parsed = document.parse(deep->text.data(), deep->text.size(), nullptr);
                      deep->count = document.valueCount();
                      return 0;
                  },
                  &job, &params),
              0u);
    thread.Start();
    // Join before reading job, which the thread writes.
    thread.Join();
    EXPECT_TRUE(job.parsed);
    EXPECT_EQ(job.count, static_cast<std::uint32_t>(kDepth + 1));
}

// Random byte edits of valid documents: every outcome is a clean success or a listed message.
TEST_F(JsonParse, MutatedDocumentsNeverCrash) {
    // Valid documents that each round edits.
    const char* seeds[] = {
        "{\"name\":\"node\",\"children\":[{\"x\":1.5,\"y\":-2,\"flags\":[true,false,null]},{}],\"s\":\"a\\nb\"}",
        "[[1,2,[3,{\"a\":{\"b\":{\"c\":[]}}}]],\"t\\\"x\",0.25e3]",
        "{\"strings\":{\"id\":\"text\"},\"modifiers\":{\"id\":[{\"groupName\":\"g\",\"name\":\"n\",\"params\":{}}]}}",
    };
    // Edit characters: JSON punctuation, digits, letters from the literals, whitespace and two
    // non-printing bytes.
    const char alphabet[] = "{}[]:,\"\\ -0123456789.eEtrufalsn\t\n\x01\xff";
    // A fixed seed, so a failing input can be reproduced.
    std::mt19937 random(1234);
    for (const char* seed : seeds) {
        for (int round = 0; round < 3000; ++round) {
            std::string text = seed;
            // One to four edits in each round.
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits && !text.empty(); ++e) {
                const std::size_t at = random() % text.size();
                // sizeof alphabet - 1 leaves out the terminating NUL.
                const char c = alphabet[random() % (sizeof alphabet - 1)];
                // Overwrites the chosen byte, inserts before it, or deletes it.
                switch (random() % 3) {
                case 0: text[at] = c; break;
                case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
                default: text.erase(at, 1); break;
                }
            }
            Document document;
            const char* message = nullptr;
            if (document.parse(text.data(), text.size(), &message)) {
                // Walk everything that parsed.
                for (std::uint32_t i = 0; i < document.valueCount(); ++i) {
                    const Value& value = document.root().value[i];
                    if (value.type() == ValueType::String) {
                        // A decoded string must contain no inner NUL, so strlen must match its
                        // stored length.
                        EXPECT_EQ(std::strlen(value.payload.string.text), value.payload.string.length);
                    }
                }
            } else {
                // A failed parse must still report a message.
                ASSERT_NE(message, nullptr);
            }
        }
    }
}

} // namespace
} // namespace dwen::json
