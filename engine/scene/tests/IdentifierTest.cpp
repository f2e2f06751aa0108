/*
 * Tests the interned identifier table. Interning a text returns a dense index that is the same for
 * equal bytes, with the empty text at index 0. Stored strings keep their addresses as the table
 * grows, and threads that intern the same texts at once get the same identifiers. Unique ids come
 * from a process-wide counter, and the JSON readers intern string values but leave the output
 * untouched on failure. The expected indices and sizes assume the fixture gives each test a table
 * that holds only the empty entry.
 */
#include "engine/scene/Identifier.h"

#include "engine/scene/JsonIdentifier.h"
#include "engine/scene/tests/EngineDataFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace dwen {
namespace {

class Identifiers : public testing::EngineDataTest {};

// Indices follow the order of first interning, and any byte difference (case or a trailing space)
// yields a new index.
TEST_F(Identifiers, EmptyTextIsZeroAndTextsAreDenseAndExact) {
    EXPECT_EQ(g_identifierTable->intern(""), s_emptyIdentifier);
    EXPECT_EQ(s_emptyIdentifier.index, 0);
    const Identifier name = g_identifierTable->intern("Name");
    EXPECT_EQ(name.index, 1);
    const Identifier lower = g_identifierTable->intern("name");
    const Identifier blank = g_identifierTable->intern("Name ");
    EXPECT_EQ(lower.index, 2);
    EXPECT_EQ(blank.index, 3);
    // Interning an existing text again returns its existing identifier rather than a new index.
    EXPECT_EQ(g_identifierTable->intern("Name"), name);
    EXPECT_STREQ(name.getString(), "Name");
    EXPECT_STREQ(blank.getString(), "Name ");
    EXPECT_STREQ(s_emptyIdentifier.getString(), "");
}

TEST_F(Identifiers, PrefixesAndBytesAboveAsciiAreDistinct) {
    const Identifier ab = g_identifierTable->intern("ab");
    const Identifier abc = g_identifierTable->intern("abc");
    const Identifier abd = g_identifierTable->intern("abd");
    const Identifier high = g_identifierTable->intern("a\xC3\xA9");
    EXPECT_NE(ab, abc);
    EXPECT_NE(abc, abd);
    EXPECT_NE(high, ab);
    // Embedded NUL bytes count too.
    const Identifier withNul = g_identifierTable->intern(std::string_view("ab\0c", 4));
    EXPECT_NE(withNul, ab);
    EXPECT_EQ(g_identifierTable->intern(std::string_view("ab\0c", 4)), withNul);
    // Six entries: the empty text plus ab, abc, abd, the high-byte text and the NUL text;
    // interning the NUL text a second time added nothing.
    EXPECT_EQ(g_identifierTable->size(), 6u);
}

TEST_F(Identifiers, TextsKeepTheirAddressWhileTheTableGrows) {
    const Identifier first = g_identifierTable->intern("caf\xC3\xA9/\xE2\x82\xAC");
    // The pointer is taken before the ten thousand interns below, so the comparison shows the
    // storage was not moved.
    const char* text = first.getString();
    for (int i = 0; i < 10000; ++i) {
        g_identifierTable->intern("text-" + std::to_string(i));
    }
    EXPECT_EQ(first.getString(), text);
    EXPECT_STREQ(text, "caf\xC3\xA9/\xE2\x82\xAC");
    // The empty text is 0 and the first text is 1, so "text-i" lands at i + 2; index 5000 is
    // therefore "text-4998".
    EXPECT_STREQ(Identifier{5000}.getString(), "text-4998");
}

TEST_F(Identifiers, ThreadsInterningTheSameTextsAgree) {
    constexpr int kThreads = 4;
    constexpr int kTexts = 2000;
    // Each thread writes only its own row, so the results can be compared after the joins without
    // locking.
    std::vector<std::vector<Identifier>> seen(kThreads, std::vector<Identifier>(kTexts));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kTexts; ++i) {
                // Each thread walks the texts from a different start so that first interns race.
                const int k = (i + t * 500) % kTexts;
                seen[t][k] = g_identifierTable->intern("shared-" + std::to_string(k));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int k = 0; k < kTexts; ++k) {
        for (int t = 1; t < kThreads; ++t) {
            // Every thread must have been handed the same identifier for text k, whichever thread
            // interned it first.
            ASSERT_EQ(seen[t][k], seen[0][k]) << k;
        }
        EXPECT_EQ(std::string(seen[0][k].getString()), "shared-" + std::to_string(k));
    }
    // 2001 entries: the 2000 shared texts plus the empty entry, so no race created a duplicate.
    EXPECT_EQ(g_identifierTable->size(), static_cast<std::uint32_t>(kTexts + 1));
}

TEST_F(Identifiers, UniqueIdsCountUpAcrossNames) {
    // The counter is process-wide and never reset, so read where it stands first.
    const Identifier first = createUniqueId("x");
    const char* text = first.getString();
    ASSERT_EQ(text[0], '*');
    char* end = nullptr;
    // The counter value lies between the leading '*' and the next '*'; `end` is left pointing at
    // the rest, which must be "*x".
    const unsigned long long n = std::strtoull(text + 1, &end, 10);
    ASSERT_GE(n, 1u);
    EXPECT_STREQ(end, "*x");
    const Identifier second = createUniqueId("x");
    const Identifier third = createUniqueId("y");
    EXPECT_NE(first, second);
    // The counter does not restart per name: "y" takes n + 2 after the two "x" ids.
    EXPECT_EQ(std::string(second.getString()), "*" + std::to_string(n + 1) + "*x");
    EXPECT_EQ(std::string(third.getString()), "*" + std::to_string(n + 2) + "*y");
}

TEST_F(Identifiers, JsonReadersInternStringsAndKeepPresets) {
    const char* text = "{\"id\":\"menu/bg.png\",\"number\":4,\"list\":[\"a\",7]}";
    json::Document document;
    ASSERT_TRUE(document.parse(text, std::strlen(text), nullptr));
    const json::ValueRef root = document.root();
    // A preset of 42 shows whether a failed read leaves the output unchanged.
    Identifier identifier{42};
    EXPECT_EQ(json::getIdentifierMember(root, "id", &identifier), 0u);
    EXPECT_STREQ(identifier.getString(), "menu/bg.png");
    identifier = Identifier{42};
    EXPECT_EQ(json::getIdentifierMember(root, "number", &identifier), json::kResultWrongType);
    EXPECT_EQ(identifier.index, 42);
    EXPECT_EQ(json::getIdentifierMember(root, "absent", &identifier), json::kResultMissing);
    EXPECT_EQ(identifier.index, 42);
    json::ValueRef list;
    ASSERT_EQ(json::getMemberArray(root, "list", &list), 0u);
    EXPECT_EQ(json::getIdentifierAt(list, 0, &identifier), 0u);
    EXPECT_STREQ(identifier.getString(), "a");
    identifier = Identifier{42};
    EXPECT_EQ(json::getIdentifierAt(list, 1, &identifier), json::kResultWrongType);
    // Index 2 is past the end of the two-element array, which reports missing rather than wrong
    // type.
    EXPECT_EQ(json::getIdentifierAt(list, 2, &identifier), json::kResultMissing);
    json::ValueRef string;
    ASSERT_EQ(json::findMember(root, "id", &string), 0u);
    // Indexing into a string value instead of an array reports wrong type, as does a
    // default-constructed reference.
    EXPECT_EQ(json::getIdentifierAt(string, 0, &identifier), json::kResultWrongType);
    EXPECT_EQ(json::getIdentifier(json::ValueRef{}, &identifier), json::kResultWrongType);
    EXPECT_EQ(identifier.index, 42);
}

} // namespace
} // namespace dwen
