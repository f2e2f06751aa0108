/*
 * Tests how SceneAnimation reads its JSON: which result code loading reports for each malformed or
 * accepted field, which tracks, keys and events a good file yields, what a failing track or an
 * unload leaves behind, and when resource keys resolve. Each test goes through the fixture's
 * load(), which takes the text and optionally a place for the result code. The object it returns
 * is used even after an error result, because tracks parsed before the failure stay in it.
 */
#include "engine/scene/animation/tests/AnimationFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace dwen {
namespace {

class SceneAnimationLoad : public testing::AnimationTest {
protected:
    // One float track on the node's "LocalPositionX" with the given key list, in an animation of `duration`.
    static std::string withKeys(const std::string& keys, const std::string& type = "float",
                                const std::string& duration = "1") {
        // Keys are pasted in raw, so an empty string gives an empty keyCurves list.
        return R"({"duration": )" + duration + R"(, "animations": [{"type": ")" + type +
               R"(", "worldNodePath": [], "propertyId": "LocalPositionX", "keyCurves": [)" + keys + "]}]}";
    }
};

TEST_F(SceneAnimationLoad, ResultCodes) {
    // Besides the errors, several texts are accepted: a missing events list, a key without interp,
    // an int written as 2.0, a float2 with three components, and an interp name in the wrong case,
    // whose key is NONE with its value left unread.
    const struct {
        const char* what;
        std::string text;
        zund::Result result;
    } cases[] = {
        {"empty lists", R"({"duration": 2, "animations": [], "events": []})", 0},
        {"no events", R"({"duration": 2, "animations": []})", 0},
        {"not json", "{", 0x8064000c},
        {"no duration", R"({"animations": []})", 0x8064000d},
        {"string duration", R"({"duration": "2", "animations": []})", 0x8064000e},
        {"no animations", R"({"duration": 2})", 0x8064000d},
        {"no interp is instant", withKeys(R"({"time": 0, "value": 1})"), 0},
        {"instant needs a value", withKeys(R"({"time": 0})"), 0x8064000d},
        {"key needs a time", withKeys(R"({"value": 1})"), 0x8064000d},
        {"Linear is NONE, value unread", withKeys(R"({"time": 0, "interp": "Linear", "value": "x"})"), 0},
        {"NONE still needs a value", withKeys(R"({"time": 0, "interp": "Linear"})"), 0x8064000d},
        {"linear with 3", withKeys(R"({"time": 0, "interp": "linear", "value": [1, 2, 3]})"), 0x80650011},
        {"linear with a number", withKeys(R"({"time": 0, "interp": "linear", "value": 1})"), 0x8064000e},
        {"hermite with 2", withKeys(R"({"time": 0, "interp": "hermite", "value": [1, 2]})"), 0x80650011},
        {"int 2.0", withKeys(R"({"time": 0, "value": 2.0})", "int"), 0},
        {"int 2.5", withKeys(R"({"time": 0, "value": 2.5})", "int"), 0x8064000e},
        {"int out of range", withKeys(R"({"time": 0, "value": 3000000000})", "int"), 0x8064000e},
        {"float2 short", withKeys(R"({"time": 0, "value": [1]})", "float2"), 0x8064000d},
        {"float2 long", withKeys(R"({"time": 0, "value": [1, 2, 3]})", "float2"), 0},
        {"unknown type", withKeys(R"({"time": 0, "value": 1})", "double"), 0x8064000e},
        {"empty property", R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": [],
            "propertyId": "", "keyCurves": []}]})", 0x8064000e},
        {"no property", R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": [],
            "keyCurves": []}]})", 0x8064000d},
        {"path of numbers", R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": [1],
            "propertyId": "A", "keyCurves": []}]})", 0x8064000e},
        {"event without name", R"({"duration": 1, "animations": [], "events": [{"time": 0}]})", 0x8064000d},
        {"bool from a number", withKeys(R"({"time": 0, "value": 1})", "bool"), 0x8064000e},
    };
    // result is reset for each row, so no row's code carries over into the next.
    for (const auto& row : cases) {
        zund::Result result = 0;
        load(row.text, &result);
        EXPECT_EQ(result, row.result) << row.what;
    }
}

TEST_F(SceneAnimationLoad, TrackTargetsAndBoundaryKeys) {
    auto animation = load(R"({"duration": 2, "animations": [
        {"type": "float", "worldNodePath": ["a", ".."], "componentType": "SpriteComponent",
         "propertyId": "Alpha", "scriptPropertySetter": "setAlpha",
         "keyCurves": [{"time": 0.5, "value": 1}, {"time": 1.0, "value": 2}]},
        {"type": "int", "worldNodePath": [], "componentType": "NoSuchComponent", "scriptPropertyName": "n",
         "keyCurves": [{"time": 0, "value": 1}, {"time": 2, "value": 2}]},
        {"type": "string", "worldNodePath": [], "scriptPropertySetter": "say",
         "keyCurves": [{"time": -1, "value": "x"}]},
        {"type": "bool", "worldNodePath": [], "propertyId": "Visible", "keyCurves": []}],
        "events": [{"time": 1.5, "name": "b"}, {"time": 0.5, "name": "a"}]})");
    const auto& tracks = animation->tracks();
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_FLOAT_EQ(animation->duration(), 2.0f);

    const auto* first = static_cast<const PropertyAnimation<float>*>(tracks[0]);
    ASSERT_EQ(first->worldNodePath.size(), 2u);
    // Path entries are kept as written, ".." included; they are resolved only later, at bind time.
    EXPECT_STREQ(first->worldNodePath[1].getString(), "..");
    EXPECT_EQ(first->componentType, COMPONENT_TYPE_SPRITE);
    // Given both propertyId and scriptPropertySetter, the track takes the property id.
    EXPECT_EQ(first->propertyKind, AnimatedPropertyKind::PROPERTY_ID);
    EXPECT_STREQ(first->property.getString(), "Alpha");
    // Keys at 0.5 and 1.0 in a duration-2 animation gain a NONE key at 0 and another at the
    // duration, 2.
    ASSERT_EQ(first->keys.size(), 4u);
    const float times[] = {0.0f, 0.5f, 1.0f, 2.0f};
    const KeyInterpolation kinds[] = {NONE, INSTANT, INSTANT, NONE};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(first->keys[i].time, times[i]);
        EXPECT_EQ(first->keys[i].interpolation, kinds[i]);
    }

    const auto* second = static_cast<const PropertyAnimation<std::int32_t>*>(tracks[1]);
    // An unknown componentType is not an error; it is stored as -1.
    EXPECT_EQ(second->componentType, -1);
    EXPECT_EQ(second->propertyKind, AnimatedPropertyKind::SCRIPT_PROPERTY_NAME);
    // Keys already at 0 and at the duration gain no boundary keys.
    EXPECT_EQ(second->keys.size(), 2u);

    // A negative first key gets no key before it; one after the end of a longer animation gets one.
    const auto* third = static_cast<const PropertyAnimation<Identifier>*>(tracks[2]);
    EXPECT_EQ(third->propertyKind, AnimatedPropertyKind::SCRIPT_PROPERTY_SETTER);
    ASSERT_EQ(third->keys.size(), 2u);
    EXPECT_FLOAT_EQ(third->keys[0].time, -1.0f);
    EXPECT_STREQ(third->keys[0].values[0].getString(), "x");
    EXPECT_FLOAT_EQ(third->keys[1].time, 2.0f);
    // An empty key list gains no boundary keys.
    EXPECT_EQ(tracks[3]->keyCount(), 0u);

    ASSERT_EQ(animation->events().size(), 2u);
    // Events keep file order rather than time order: b at 1.5 comes first.
    EXPECT_STREQ(animation->events()[0].name.getString(), "b");
}

TEST_F(SceneAnimationLoad, AFailingTrackKeepsTheOnesBeforeAndReloadIsClean) {
    const std::string good = R"({"type": "float", "worldNodePath": [], "propertyId": "A",
        "keyCurves": [{"time": 0, "value": 1}]})";
    zund::Result result = 0;
    // Two good tracks, then a third whose linear key gives one value instead of two.
    auto failed = load(R"({"duration": 1, "animations": [)" + good + "," + good +
                           R"(, {"type": "float", "worldNodePath": [], "propertyId": "A",
                           "keyCurves": [{"time": 0, "interp": "linear", "value": [1]}]}]})",
                       &result);
    EXPECT_EQ(result, 0x80650011u);
    // The two tracks parsed before the failing one are kept.
    EXPECT_EQ(failed->tracks().size(), 2u);

    const std::string text = R"({"duration": 1, "animations": [)" + good +
                             R"(], "events": [{"time": 0.25, "name": "e"}]})";
    auto animation = load(text);
    // unload empties both tracks and events, and the same object then loads again from memory to
    // the same counts as a first load.
    EXPECT_EQ(animation->unload(), 0u);
    EXPECT_TRUE(animation->tracks().empty());
    EXPECT_TRUE(animation->events().empty());
    ASSERT_EQ(animation->loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), 0u);
    EXPECT_EQ(animation->tracks().size(), 1u);
    EXPECT_EQ(animation->events().size(), 1u);
}

TEST_F(SceneAnimationLoad, ResourceKeysResolveWhenLoadingFinishes) {
    auto animation = load(R"({"duration": 1, "animations": [{"type": "resource", "worldNodePath": [],
        "propertyId": "Sprite", "keyCurves": [{"time": 0, "value": "missing"}]}]})");
    // No database at all: every id is unknown.
    EXPECT_EQ(animation->finishLoad(), 0x80650008u);
    // An unknown interp name makes the key NONE with its value unread, as in the result-code
    // cases, so no resource id is left to look up and finishLoad succeeds.
    auto boundaryOnly = load(R"({"duration": 1, "animations": [{"type": "resource", "worldNodePath": [],
        "propertyId": "Sprite", "keyCurves": [{"time": 0.5, "interp": "bogus", "value": 0}]}]})");
    EXPECT_EQ(boundaryOnly->finishLoad(), 0u);
}

// Random byte changes of a valid file: any result, never a fault (run under the sanitizers).
TEST_F(SceneAnimationLoad, MutatedFilesLoadWithoutFaults) {
    // Seed file with hermite, linear and nearest keys, vector and resource tracks, a path with
    // ".." and an event, so mutations reach each of these parsers.
    const std::string base = R"({"duration": 2, "animations": [
        {"type": "float2", "worldNodePath": ["a", ".."], "componentType": "SpriteComponent", "propertyId": "Size",
         "keyCurves": [{"time": 0, "interp": "hermite", "value": [[0, 0], [1, 1], [2, 2], [3, 3]]},
                       {"time": 1, "interp": "linear", "value": [[0, 0], [4, 4]]}]},
        {"type": "int3", "worldNodePath": [], "scriptPropertyName": "v",
         "keyCurves": [{"time": 0.5, "interp": "nearest", "value": [[1, 2, 3], [4, 5, 6]]}]},
        {"type": "resource", "worldNodePath": [], "propertyId": "Sprite",
         "keyCurves": [{"time": 0, "value": "s"}]}],
        "events": [{"time": 0.5, "name": "a"}]})";
    // The fixed seed makes the 400 rounds the same on every run.
    std::mt19937 random(68);
    // Replacement bytes are JSON punctuation, digits, an escape and letters, so mutations stay
    // close to text the parser gets deep into.
    const char replacements[] = "[]{}\",:0.-e\\ 9tfn";
    for (int round = 0; round < 400; ++round) {
        std::string text = base;
        // One to four edits per round, each a replacement, a deletion of 1 to 8 bytes, or an
        // insertion.
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                // sizeof minus one leaves out the literal's terminating null.
                text[at] = replacements[random() % (sizeof replacements - 1)];
                break;
            case 1:
                // std::string::erase clamps the count at the end of the string, so a deletion that
                // starts near the end stays in range.
                text.erase(at, 1 + random() % 8);
                break;
            default:
                text.insert(at, 1, replacements[random() % (sizeof replacements - 1)]);
                break;
            }
        }
        // The result is not checked: any code is acceptable, only a fault is not.
        zund::Result result = 0;
        auto animation = load(text, &result);
        // finishLoad and instance creation run whatever the load reported, since a failed load can
        // still hold tracks.
        animation->finishLoad();
        for (PropertyAnimationBase* track : animation->tracks()) {
            PropertyAnimationInstanceBase* instance = track->createInstance();
            destroyPropertyAnimationInstance(instance);
        }
    }
}

} // namespace
} // namespace dwen
