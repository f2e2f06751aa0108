/*
 * Tests the JSON library's member and array accessors on documents that the fixture parses. Each
 * test loads text through load(), which asserts that the parse succeeded, and then reads values
 * through root(). The tests pin three outcomes. A good read returns 0 and writes the output. A
 * value of the wrong kind or out of range returns kResultWrongType. An absent name or index
 * returns kResultMissing. On a failed scalar read, the output keeps its earlier value.
 */
#include "engine/resources/json/Json.h"

#include "engine/scene/tests/EngineDataFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dwen::json {
namespace {

class JsonAccessors : public dwen::testing::EngineDataTest {
protected:
    // ASSERT_TRUE inside a helper returns only from load(), not from the test, so the test body
    // still runs after a failed parse.
    void load(const char* text) { ASSERT_TRUE(document_.parse(text, std::strlen(text), nullptr)) << text; }
    ValueRef root() const { return document_.root(); }

    // Holds the parsed values; every ValueRef from root() points into this document's current
    // parse.
    Document document_;
};

TEST_F(JsonAccessors, IntegerFormsAcceptOnlyIntegralNumbersInRange) {
    // 3.0 counts as integral. 3.5 fails as non-integral and 3e10 fails as out of range. 4294967295
    // fits only the unsigned reader, and -2147483648 fits only the signed one.
    load("{\"three\":3.0,\"half\":3.5,\"big\":3e10,\"text\":\"3\",\"minus\":-1,\"max\":4294967295,"
         "\"over\":4294967296,\"low\":-2147483648,\"under\":-2147483649}");
    // Each row gives the expected result and output for both readers; 77 is a sentinel that must
    // survive every failed read.
    struct Case {
        const char* name;
        zund::Result intResult;
        std::int32_t intValue;
        zund::Result unsignedResult;
        std::uint32_t unsignedValue;
    } cases[] = {
        {"three", 0, 3, 0, 3},
        {"half", kResultWrongType, 77, kResultWrongType, 77},
        {"big", kResultWrongType, 77, kResultWrongType, 77},
        {"text", kResultWrongType, 77, kResultWrongType, 77},
        {"minus", 0, -1, kResultWrongType, 77},
        {"max", kResultWrongType, 77, 0, 4294967295u},
        {"over", kResultWrongType, 77, kResultWrongType, 77},
        {"low", 0, INT32_MIN, kResultWrongType, 77},
        {"under", kResultWrongType, 77, kResultWrongType, 77},
        {"absent", kResultMissing, 77, kResultMissing, 77},
    };
    for (const Case& row : cases) {
        // Reset for each row so that a value written by the previous row cannot hide a missing
        // write.
        std::int32_t signedValue = 77;
        std::uint32_t unsignedValue = 77;
        EXPECT_EQ(getMemberInt(root(), row.name, &signedValue), row.intResult) << row.name;
        EXPECT_EQ(signedValue, row.intValue) << row.name;
        EXPECT_EQ(getMemberUnsignedStrict(root(), row.name, &unsignedValue), row.unsignedResult) << row.name;
        EXPECT_EQ(unsignedValue, row.unsignedValue) << row.name;
    }
}

TEST_F(JsonAccessors, TypedMembersRefuseOtherTypesAndKeepOutputs) {
    load("{\"f\":1.25,\"s\":\"text\",\"b\":true,\"o\":{\"k\":1},\"a\":[1,2,3],\"n\":null}");
    float number = -1;
    EXPECT_EQ(getMemberFloat(root(), "f", &number), 0u);
    EXPECT_EQ(number, 1.25f);
    // A wrong-type read leaves the 1.25 from the earlier read in place.
    EXPECT_EQ(getMemberFloat(root(), "s", &number), kResultWrongType);
    EXPECT_EQ(number, 1.25f);
    const char* text = nullptr;
    std::uint32_t length = 0;
    EXPECT_EQ(getMemberString(root(), "s", &text, &length), 0u);
    EXPECT_STREQ(text, "text");
    EXPECT_EQ(length, 4u);
    String copied("preset");
    // A refused read keeps the caller's preset String, so a default can be set before reading.
    EXPECT_EQ(getMemberStdString(root(), "b", &copied), kResultWrongType);
    EXPECT_EQ(copied, "preset");
    EXPECT_EQ(getMemberStdString(root(), "s", &copied), 0u);
    EXPECT_EQ(copied, "text");
    bool flag = false;
    EXPECT_EQ(getMemberBool(root(), "b", &flag), 0u);
    EXPECT_TRUE(flag);
    ValueRef member;
    std::uint32_t count = 0;
    EXPECT_EQ(getMemberObject(root(), "o", &member, &count), 0u);
    EXPECT_EQ(count, 1u);
    // The object accessor refuses an array even though both are containers.
    EXPECT_EQ(getMemberObject(root(), "a", &member, &count), kResultWrongType);
    EXPECT_EQ(getMemberArray(root(), "a", &member, &count), 0u);
    EXPECT_EQ(count, 3u);
    // Leaves member holding the null value, which the next line uses as a receiver that is not an
    // object.
    EXPECT_EQ(getMemberOfType(root(), "n", ValueType::Null, &member), 0u);
    // Not an object at all, and a null reference.
    EXPECT_EQ(findMember(member, "x", &member), kResultWrongType);
    EXPECT_EQ(findMember(ValueRef{}, "x", &member), kResultWrongType);
    // A miss gives a null ValueRef, not a result code.
    EXPECT_TRUE(lookupMemberByHash(root(), "nowhere").isNull());
}

TEST_F(JsonAccessors, EmptyContainersCountZero) {
    load("{\"a\":[],\"o\":{}}");
    ValueRef array;
    ValueRef object;
    // Starts at 9 so that a zero count shows the accessor wrote it.
    std::uint32_t count = 9;
    ASSERT_EQ(getMemberArray(root(), "a", &array, &count), 0u);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(getMemberObject(root(), "o", &object, &count), 0u);
    EXPECT_EQ(count, 0u);
    ValueRef element;
    EXPECT_EQ(getArrayElement(array, 0, &element), kResultMissing);
    // getArrayElement also indexes an object's members, so an empty object reports Missing, not
    // WrongType.
    EXPECT_EQ(getArrayElement(object, 0, &element), kResultMissing);
    EXPECT_EQ(getArraySize(array, &count), 0u);
    // Unlike getArrayElement, getArraySize accepts only arrays.
    EXPECT_EQ(getArraySize(object, &count), kResultWrongType);
    EXPECT_TRUE(lookupMemberByHash(object, "a").isNull());
    float numbers[2] = {5, 5};
    // A count of zero reads nothing and succeeds.
    EXPECT_EQ(getArrayFloats(array, 0, numbers), 0u);
    EXPECT_EQ(getArrayFloats(array, 1, numbers), kResultWrongType);
}

TEST_F(JsonAccessors, IndexesBeyondTheCountAreMissing) {
    load("[1.5, 2, \"x\", 4]");
    ValueRef element;
    // Index 3 is the last of the four elements; index 4 is one past the end.
    EXPECT_EQ(getArrayElement(root(), 3, &element), 0u);
    EXPECT_EQ(getArrayElement(root(), 4, &element), kResultMissing);
    float number = 0;
    EXPECT_EQ(getArrayElementFloat(root(), 0, &number), 0u);
    EXPECT_EQ(number, 1.5f);
    EXPECT_EQ(getArrayElementFloat(root(), 9, &number), kResultMissing);
    // Index 2 holds the string "x", which is not a number.
    EXPECT_EQ(getArrayElementFloat(root(), 2, &number), kResultWrongType);
    const char* text = nullptr;
    EXPECT_EQ(getArrayElementString(root(), 2, &text), 0u);
    EXPECT_EQ(getArrayElementString(root(), 1, &text), kResultWrongType);
    EXPECT_EQ(getArrayElementOfType(root(), 1, ValueType::Number, &element), 0u);
    float floats[5] = {0, 0, 0, 0, 0};
    // A count larger than the array's four elements fails as Missing.
    EXPECT_EQ(getArrayFloats(root(), 5, floats), kResultMissing);
    // Elements before the failing one stay written.
    EXPECT_EQ(getArrayFloats(root(), 4, floats), kResultWrongType);
    EXPECT_EQ(floats[0], 1.5f);
    EXPECT_EQ(floats[1], 2.0f);
    std::int32_t ints[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(getArrayInts(root(), 5, ints), kResultMissing);
    EXPECT_EQ(getArrayInts(root(), 2, ints), kResultWrongType); // 1.5 is not integral
}

TEST_F(JsonAccessors, MemberFloatsReadAnArrayMember) {
    load("{\"v\":[1,2,3],\"w\":[1,\"x\"]}");
    float numbers[3] = {};
    // Reads three numbers from member v; the integers in it convert to float.
    EXPECT_EQ(getMemberFloats(root(), "v", 3, numbers), 0u);
    EXPECT_EQ(numbers[2], 3.0f);
    // w has a string at index 1, so reading two floats fails.
    EXPECT_EQ(getMemberFloats(root(), "w", 2, numbers), kResultWrongType);
    EXPECT_EQ(getMemberFloats(root(), "z", 2, numbers), kResultMissing);
    std::int32_t ints[3] = {};
    ValueRef array;
    // Overload without the count output.
    ASSERT_EQ(getMemberArray(root(), "v", &array), 0u);
    EXPECT_EQ(getArrayInts(array, 3, ints), 0u);
    EXPECT_EQ(ints[0] + ints[1] + ints[2], 6);
}

} // namespace
} // namespace dwen::json
