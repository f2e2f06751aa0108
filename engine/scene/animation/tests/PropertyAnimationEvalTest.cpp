/*
 * Checks how property animation tracks turn keyed values into setter calls. Each test loads a
 * one-track animation from JSON, creates an instance of its track, binds it to a node through a
 * registry of recording setters, evaluates it at chosen times and compares what the setter saw.
 * Every recording setter writes into the shared g_record as up to four doubles, so bools, strings
 * and resources become 0 or 1 by comparison with g_choiceB and g_resourceB. SetUp must run before
 * bound(), and bound() before evaluate(), which uses the instance that bound() last created.
 */
#include "engine/scene/SpriteComponent.h"
#include "engine/scene/animation/tests/AnimationFixture.h"
#include "engine/scene/tests/EngineDataFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace dwen {
namespace {

// What the recording setters saw, without allocating: each write as up to four doubles.
struct Record {
    // Number of setter calls since it was last zeroed; evaluate() and the loop in
    // AllTypesAllCurves zero it before each evaluation, so a 0 afterwards means that evaluation
    // wrote nothing.
    int count = 0;
    // Components of the most recent write; a scalar write touches only entry 0 and leaves the rest
    // as they were, so readers look at no more than `components` entries.
    double last[4] = {};
    // 1 for bools, integers, floats, strings and resources; T::size() for the vector types.
    int components = 0;
};
// Shared by every recording setter; SetUp replaces it with a fresh Record for each test.
Record g_record;
Identifier g_choiceB;                 // string values: "a" records 0, "b" 1
const Resource* g_resourceB = nullptr; // resource values: B records 1, anything else 0
// Group refCount of a resource as seen inside the setter call, or -1 while no resource with an
// entry has reached a setter; lets a test compare the count during the call with the counts before
// and after it.
std::int32_t g_refsDuringCall = -1;

// The if-constexpr chain picks one branch per T at compile time; the final branch serves the
// vector types and relies on a static size() and operator[].
template <class T> void recordValue(const T& value) {
    ++g_record.count;
    if constexpr (std::is_same_v<T, bool>) {
        g_record.last[0] = value ? 1.0 : 0.0;
        g_record.components = 1;
    } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, float>) {
        g_record.last[0] = static_cast<double>(value);
        g_record.components = 1;
    } else if constexpr (std::is_same_v<T, Identifier>) {
        g_record.last[0] = value == g_choiceB ? 1.0 : 0.0;
        g_record.components = 1;
    } else if constexpr (std::is_same_v<T, ResourceValue>) {
        g_record.last[0] = value.get() == g_resourceB ? 1.0 : 0.0;
        g_record.components = 1;
        // Only a resource with an entry has a group whose count can be read; a null or entry-less
        // value leaves g_refsDuringCall unchanged.
        if (value.get() != nullptr && value.get()->entry() != nullptr) {
            g_refsDuringCall = value.get()->entry()->group->refCount;
        }
    } else {
        // Int2 to Float4 write 2 to 4 components, each converted to double; `last` has room for 4,
        // the largest size registered here.
        for (std::size_t i = 0; i < T::size(); ++i) {
            g_record.last[i] = static_cast<double>(value[i]);
        }
        g_record.components = static_cast<int>(T::size());
    }
}

// Matches the setter signature the registry stores: the object and identifier are ignored, and
// `value` is read as a T.
template <class T> void recordingSetter(BaseScriptObject*, const void* value, Identifier) {
    recordValue(*static_cast<const T*>(value));
}

// Fixture whose registry has one recording property per value type, each registered on WORLD_NODE
// under the type's own name, so a track's type string also names the property it animates.
class PropertyAnimationEval : public testing::AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        g_record = Record{};
        // Interned again in each test, after the base SetUp, so string keys "b" compare equal to
        // it.
        g_choiceB = g_identifierTable->intern("b");
        addRecorder<bool>("bool");
        addRecorder<std::int32_t>("int");
        addRecorder<Int2>("int2");
        addRecorder<Int3>("int3");
        addRecorder<Int4>("int4");
        addRecorder<float>("float");
        addRecorder<Float2>("float2");
        addRecorder<Float3>("float3");
        addRecorder<Float4>("float4");
        addRecorder<Identifier>("string");
        addRecorder<ResourceValue>("resource");
        // The target of every bound() track, whose worldNodePath is empty.
        node_ = namedNode("animated");
    }
    void TearDown() override {
        // The instance is released first, then the animation its track came from, and the registry
        // it was bound to last.
        instance_.reset();
        animation_.reset();
        registry_.clear();
        AnimationTest::TearDown();
    }
    template <class T> void addRecorder(const char* name) {
        // PropertyValueTypeOf<T> tags the property with its value type; a track of another type
        // fails to bind to it, as BindingFollowsPathsComponentsAndTypes shows with LocalPosition.
        registry_.add(BASE_OBJECT_TYPE::WORLD_NODE, name, PropertyValueTypeOf<T>::value, &recordingSetter<T>);
    }

    // One track of `type` on the node's recorder property of that type's name.
    PropertyAnimationInstanceBase* bound(const std::string& type, const std::string& keys,
                                         const std::string& duration = "1") {
        // The keys text is pasted in raw, so it must be a comma-separated list of key objects or
        // empty, and `duration` must be a JSON number. Example: bound("int", K) builds a track of
        // type "int" on property "int" with keyCurves [K].
        animation_ = load(R"({"duration": )" + duration + R"(, "animations": [{"type": ")" + type +
                          R"(", "worldNodePath": [], "propertyId": ")" + type + R"(", "keyCurves": [)" + keys +
                          "]}]}");
        // Track 0 is the only track; instance_ owns the instance and frees it through
        // InstanceDeleter.
        instance_.reset(animation_->tracks().at(0)->createInstance());
        // EXPECT rather than ASSERT: a failed bind is reported, and the caller still gets the
        // instance.
        EXPECT_TRUE(instance_->bind(registry_, node_));
        return instance_.get();
    }
    // Zeroing the count first lets a test tell an evaluation that wrote nothing; in that case the
    // returned value is left over from an earlier write, so such tests check g_record.count too.
    double evaluate(float time) {
        g_record.count = 0;
        instance_->evaluate(time);
        return g_record.last[0];
    }

    // Instances are released through destroyPropertyAnimationInstance, not delete.
    struct InstanceDeleter {
        void operator()(PropertyAnimationInstanceBase* instance) const { destroyPropertyAnimationInstance(instance); }
    };

    AnimatablePropertyRegistry registry_;
    WorldNode* node_ = nullptr;
    std::unique_ptr<SceneAnimation> animation_;
    std::unique_ptr<PropertyAnimationInstanceBase, InstanceDeleter> instance_;
};

TEST_F(PropertyAnimationEval, SegmentsAndInterpolations) {
    // Linear from 0 to 10 over [0, 1]: 0.5 gives 5, and past the last key the segment is
    // extrapolated, so 1.5 gives 15.
    bound("float", R"({"time": 0, "interp": "linear", "value": [0, 10]}, {"time": 1, "value": 0})");
    EXPECT_DOUBLE_EQ(evaluate(0.5f), 5.0);
    EXPECT_DOUBLE_EQ(evaluate(1.0f), 10.0);
    EXPECT_DOUBLE_EQ(evaluate(1.5f), 15.0);

    // Nearest switches at the midpoint: exactly 0.5 still yields the first value, 0.5001 the
    // second.
    bound("float", R"({"time": 0, "interp": "nearest", "value": [1, 2]}, {"time": 1, "value": 0})");
    EXPECT_DOUBLE_EQ(evaluate(0.5f), 1.0);
    EXPECT_DOUBLE_EQ(evaluate(0.5001f), 2.0);

    // Keys at 0, 1, 2: a time on key 1 belongs to the segment that starts there.
    bound("float", R"({"time": 0, "interp": "constant", "value": 1}, {"time": 1, "interp": "constant", "value": 2},
                      {"time": 2, "value": 3})", "2");
    EXPECT_DOUBLE_EQ(evaluate(1.0f), 2.0);

    // Before the first key the segment is extrapolated as well: over [-1, 1] the slope is 5 per
    // unit, so time -2 gives 0 - 5 = -5.
    bound("float", R"({"time": -1, "interp": "linear", "value": [0, 10]}, {"time": 1, "value": 0})");
    EXPECT_DOUBLE_EQ(evaluate(-2.0f), -5.0);

    bound("int", R"({"time": 0, "interp": "linear", "value": [0, 3]}, {"time": 1, "value": 0})");
    // Integers round the interpolated value half up: 0, 0.75, 1.5, 2.25 and 3 become 0, 1, 2, 2
    // and 3.
    const double ints[] = {0, 1, 2, 2, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(evaluate(0.25f * static_cast<float>(i)), ints[i]) << i;
    }
    // The value -1.5 becomes -1, so halves round towards positive infinity, not away from zero.
    bound("int", R"({"time": 0, "interp": "linear", "value": [0, -3]}, {"time": 1, "value": 0})");
    EXPECT_DOUBLE_EQ(evaluate(0.5f), -1.0);

    // A bool switches like nearest: false up to and including 0.5, true after it.
    bound("bool", R"({"time": 0, "interp": "linear", "value": [false, true]}, {"time": 1, "value": true})");
    EXPECT_DOUBLE_EQ(evaluate(0.5f), 0.0);
    EXPECT_DOUBLE_EQ(evaluate(0.51f), 1.0);
}

TEST_F(PropertyAnimationEval, InstantKeysWriteOncePerEnteredSegment) {
    // With no interp the keys are instant (see SceneAnimationLoad), so each key writes its value
    // once when its segment is entered.
    bound("float", R"({"time": 0, "value": 7}, {"time": 1, "value": 9})", "2");
    evaluate(0.25f);
    EXPECT_EQ(g_record.count, 1);
    evaluate(0.5f);
    // Still inside the segment entered by the previous call: no write.
    EXPECT_EQ(g_record.count, 0);
    // reset() forgets which segment was entered, so the next evaluation writes again.
    instance_->reset();
    EXPECT_DOUBLE_EQ(evaluate(0.5f), 7.0);
    EXPECT_EQ(g_record.count, 1);
    EXPECT_DOUBLE_EQ(evaluate(1.5f), 9.0);
    // Coming back into the first segment from the second counts as entering it: one write of 7.
    EXPECT_DOUBLE_EQ(evaluate(0.5f), 7.0);
    EXPECT_EQ(g_record.count, 1);
}

TEST_F(PropertyAnimationEval, BoundaryKeyBeforeTheFirstFileKeyWritesNothing) {
    // The load inserts a NONE key at 0 before this key at 0.5; evaluating inside that boundary
    // segment writes nothing, even though the linear key could be extrapolated backwards.
    bound("float", R"({"time": 0.5, "interp": "linear", "value": [1, 2]})");
    for (const float time : {0.0f, 0.25f, 0.49f}) {
        evaluate(time);
        EXPECT_EQ(g_record.count, 0) << time;
    }
    // At the key's own time, s = 0 gives its start value 1.
    EXPECT_DOUBLE_EQ(evaluate(0.5f), 1.0);
    EXPECT_EQ(g_record.count, 1);
}

TEST_F(PropertyAnimationEval, DegenerateTracks) {
    // No keys: nothing. One key (no boundary key fits): its start value.
    bound("float", "");
    // An empty keyCurves list binds but never writes.
    evaluate(0.5f);
    EXPECT_EQ(g_record.count, 0);
    // Duration 0 leaves no room for a boundary key after the key at 0, so at time 3 the lone
    // linear key writes its start value 4 instead of extrapolating.
    bound("float", R"({"time": 0, "interp": "linear", "value": [4, 8]})", "0");
    EXPECT_DOUBLE_EQ(evaluate(3.0f), 4.0);
    EXPECT_EQ(g_record.count, 1);
    // Two keys at one time: the end value, for floats and integers alike.
    bound("float", R"({"time": 0, "interp": "hermite", "value": [1, 2, 3, 4]}, {"time": 0, "value": 0})", "0");
    EXPECT_DOUBLE_EQ(evaluate(0.0f), 2.0);
    bound("int", R"({"time": 0, "interp": "linear", "value": [1, 5]}, {"time": 0, "value": 0})", "0");
    EXPECT_DOUBLE_EQ(evaluate(0.0f), 5.0);
    // Far outside the segment an integer saturates instead of converting out of range.
    bound("int", R"({"time": 0, "interp": "linear", "value": [0, 2000000000]}, {"time": 1, "value": 0})");
    // A slope of 2e9 per unit at time 1e6 gives about 2e15, far above the int32 range; the result
    // is clamped to 2147483647.
    EXPECT_DOUBLE_EQ(evaluate(1e6f), 2147483647.0);
}

TEST_F(PropertyAnimationEval, BindingFollowsPathsComponentsAndTypes) {
    // The sibling case still expects no target: node_ sits directly under the world root, so ".."
    // from it already fails.
    WorldNode* sibling = namedNode("sibling");
    WorldNode* child = namedNode("child", node_);
    auto* sprite = attach<SpriteComponent>(child, COMPONENT_TYPE_SPRITE);
    const struct {
        const char* what;
        std::string track;
        const BaseScriptObject* target; // null: unbound
    } cases[] = {
        {"empty path", R"("worldNodePath": [], "propertyId": "Alpha")", node_},
        {"parent of a top node", R"("worldNodePath": [".."], "propertyId": "Alpha")", nullptr},
        {"sibling", R"("worldNodePath": ["..", "sibling"], "propertyId": "Alpha")", nullptr},
        {"child's sprite", R"("worldNodePath": ["child"], "componentType": "SpriteComponent", "propertyId": "Alpha")",
         sprite},
        {"missing kind", R"("worldNodePath": ["child"], "componentType": "LabelComponent", "propertyId": "Alpha")",
         nullptr},
        {"missing child", R"("worldNodePath": ["nobody"], "propertyId": "Alpha")", nullptr},
        {"node-only property on a sprite",
         R"("worldNodePath": ["child"], "componentType": "SpriteComponent", "propertyId": "LocalPositionX")", nullptr},
        {"script field", R"("worldNodePath": ["child"], "scriptPropertyName": "anything")", child},
    };
    // Each row gets a fresh animation and instance, bound through the engine's global registry
    // instead of the recording one, so property ids such as Alpha and LocalPositionX resolve.
    for (const auto& row : cases) {
        auto animation = load(R"({"duration": 1, "animations": [{"type": "float", )" + row.track +
                              R"(, "keyCurves": []}]})");
        PropertyAnimationInstanceBase* instance = animation->tracks().at(0)->createInstance();
        // bind() returns true only when a target was found, and target() stays null after a failed
        // bind.
        EXPECT_EQ(instance->bind(*g_animatablePropertyRegistry, node_), row.target != nullptr) << row.what;
        EXPECT_EQ(instance->target(), row.target) << row.what;
        destroyPropertyAnimationInstance(instance);
    }

    // ".." then a sibling's name, from a node that has a parent below the world root.
    WorldNode* holder = namedNode("holder");
    // From `animated`, ".." reaches holder and "other" names its other child.
    WorldNode* animated = namedNode("animated", holder);
    WorldNode* other = namedNode("other", holder);
    (void)animated;
    auto animation = load(R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": ["..", "other"],
        "propertyId": "Alpha", "keyCurves": []}]})");
    PropertyAnimationInstanceBase* instance = animation->tracks().at(0)->createInstance();
    // Here the start node is `animated`, not node_, so ".." has a parent to go to.
    EXPECT_TRUE(instance->bind(*g_animatablePropertyRegistry, animated));
    EXPECT_EQ(instance->target(), other);
    destroyPropertyAnimationInstance(instance);
    (void)sibling;

    // A track whose type differs from the property's never reaches its setter.
    auto wrongType = load(R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": [],
        "propertyId": "LocalPosition", "keyCurves": [{"time": 0, "value": 1}]}]})");
    // LocalPosition is registered with a type other than float, so bind fails before any setter is
    // reached.
    instance = wrongType->tracks().at(0)->createInstance();
    EXPECT_FALSE(instance->bind(*g_animatablePropertyRegistry, node_));
    destroyPropertyAnimationInstance(instance);
}

TEST_F(PropertyAnimationEval, ScriptTracks) {
    // float2 keys: a linear start [1, 2] and end [3, 4], then the end key at time 1.
    const std::string keys = R"([{"time": 0, "interp": "linear", "value": [[1, 2], [3, 4]]}, {"time": 1, "value": [0, 0]}])";
    auto animation = load(R"({"duration": 1, "animations": [
        {"type": "float2", "worldNodePath": [], "scriptPropertyName": "v", "keyCurves": )" + keys + R"(},
        {"type": "int", "worldNodePath": [], "scriptPropertyName": "n",
         "keyCurves": [{"time": 0, "interp": "constant", "value": 7}]},
        {"type": "string", "worldNodePath": [], "scriptPropertySetter": "setWord",
         "keyCurves": [{"time": 0, "interp": "constant", "value": "hello"}]}]})");
    // Defines a Lua class Probe whose setWord copies its argument into the global word; __index
    // points at Probe itself, so objects using it as metatable find the method.
    ASSERT_EQ(luaL_dostring(state_, "word = nil; Probe = {setWord = function(self, w) word = w end}; Probe.__index = Probe"), 0);
    // The node's Lua table now resolves methods through Probe, which the scriptPropertySetter
    // track calls.
    node_->bindScriptClass("Probe");
    // One instance per track, each evaluated once at 0.5 and destroyed straight after.
    for (PropertyAnimationBase* track : animation->tracks()) {
        PropertyAnimationInstanceBase* instance = track->createInstance();
        EXPECT_TRUE(instance->bind(*g_animatablePropertyRegistry, node_));
        instance->evaluate(0.5f);
        destroyPropertyAnimationInstance(instance);
    }
    EXPECT_TRUE(node_->luaValue().getField("v").isNil());
    EXPECT_EQ(node_->luaValue().getField("n").toNumber(), 7.0);
    // setWord kept its argument in a global; it is read from the Lua stack and popped to leave the
    // stack as it was.
    lua_getglobal(state_, "word");
    EXPECT_STREQ(lua_tostring(state_, -1), "hello");
    lua_pop(state_, 1);
}

TEST_F(PropertyAnimationEval, NearestResourceHoldsOneMoreReferenceDuringTheCall) {
    testing::EntryResource a(ResourceKind::SpriteResource, "ra");
    testing::EntryResource b(ResourceKind::SpriteResource, "rb");
    g_resourceB = &b;
    bound("resource", R"({"time": 0, "interp": "nearest", "value": ["ra", "rb"]}, {"time": 1, "value": "ra"})");
    // The key values are bound to the test's two resources directly instead of being resolved by
    // name.
    auto* track = static_cast<PropertyAnimation<ResourceValue>*>(animation_->tracks()[0]);
    track->keys[0].values[0].bind(&a);
    track->keys[0].values[1].bind(&b);
    // b's binding in the key holds one reference; this is the baseline for the counts during and
    // after the call.
    ASSERT_EQ(b.group.refCount, 1);
    // 0.75 is past the midpoint, so nearest picks b and the recorder writes 1.
    EXPECT_DOUBLE_EQ(evaluate(0.75f), 1.0);
    // Inside the setter the group's count is one higher, and it is back to 1 once the call has
    // returned.
    EXPECT_EQ(g_refsDuringCall, 2);
    EXPECT_EQ(b.group.refCount, 1);
    // Releasing the animation drops the key's reference, bringing b's count to 0.
    animation_.reset();
    instance_.reset();
    EXPECT_EQ(b.group.refCount, 0);
    // Cleared so that no later test compares against this stack object.
    g_resourceB = nullptr;
}

// Every value type under every computed interpolation at s = 0.25 and 0.75 of a segment of length 2,
// against values worked out by hand, with no allocation while evaluating.
TEST_F(PropertyAnimationEval, AllTypesAllCurves) {
    testing::EntryResource a(ResourceKind::SpriteResource, "a");
    testing::EntryResource b(ResourceKind::SpriteResource, "b");
    g_resourceB = &b;
    // Arithmetic types are checked against exact interpolations, Integer types against rounded
    // ones, and Choice types (bool, string, resource) only switch between their two values.
    enum Family { Arithmetic, Integer, Choice };
    const struct {
        const char* type;
        Family family;
        int components;
    } types[] = {
        {"bool", Choice, 1},      {"int", Integer, 1},     {"int2", Integer, 2},     {"int3", Integer, 3},
        {"int4", Integer, 4},     {"float", Arithmetic, 1}, {"float2", Arithmetic, 2}, {"float3", Arithmetic, 3},
        {"float4", Arithmetic, 4}, {"string", Choice, 1},  {"resource", Choice, 1},
    };
    // Floats: values 0, 8, tangent/control 4, -4, times 2^c in component c. Hermite with d = 2:
    // s = 1/4: h01 8 + d h10 4 + d h11 (-4) = 0.15625*8 + 2*0.140625*4 + 2*0.046875*4 = 2.75; s = 3/4: 8.25.
    // Bezier: 3su^2*4 + 3s^2u*(-4) + s^3*8 = 1.6875 - 0.5625 + 0.125 = 1.25; s = 3/4: 0.5625 - 1.6875 + 3.375.
    const struct {
        const char* interp;
        int writes;            // evaluations that write (INSTANT only on entering)
        double arithmetic[2];
    } kinds[] = {
        {"instant", 1, {0, 0}},   {"constant", 2, {0, 0}}, {"nearest", 2, {0, 8}},
        {"linear", 2, {2, 6}},    {"hermite", 2, {2.75, 8.25}}, {"bezier", 2, {1.25, 2.25}},
    };
    // Text of key value `index` for every component: arithmetic uses base[index] times 2^c,
    // integers use 0 for index 0, 3(c + 1) for index 1 and 100 for the tangent or control values,
    // and choices alternate 0, 1. Example: float3 at index 1 gives "[8.000000, 16.000000,
    // 32.000000]".
    auto value = [](Family family, int components, int index) {
        std::string text;
        for (int c = 0; c < components; ++c) {
            std::string one;
            switch (family) {
            case Arithmetic: {
                const double base[] = {0, 8, 4, -4};
                one = std::to_string(base[index] * (1 << c));
                break;
            }
            case Integer:
                // The tangent and control entries of integer keys are 100, yet the expectations
                // below use the linear result, so under hermite and bezier these entries must not
                // change an integer value.
                one = std::to_string(index == 1 ? 3 * (c + 1) : index == 0 ? 0 : 100);
                break;
            case Choice:
                // Indexes 0 and 2 give 0, indexes 1 and 3 give 1, so the end value is always the 1
                // choice.
                one = index % 2 == 0 ? "0" : "1";
                break;
            }
            text += (c > 0 ? ", " : "") + one;
        }
        return components > 1 ? "[" + text + "]" : text;
    };
    for (const auto& type : types) {
        for (const auto& kind : kinds) {
            // Values each interpolation reads: one for instant and constant, start and end for
            // nearest and linear, and four for hermite and bezier.
            const int given = std::string(kind.interp) == "instant" || std::string(kind.interp) == "constant" ? 1
                              : std::string(kind.interp) == "nearest" || std::string(kind.interp) == "linear" ? 2
                                                                                                              : 4;
            std::string values;
            for (int i = 0; i < given; ++i) {
                std::string one = value(type.family, type.components, i);
                // Bool keys need JSON true and false; strings and resources use "a" and "b", which
                // the recorder maps to 0 and 1.
                if (std::string(type.type) == "bool") {
                    one = one == "1" ? "true" : "false";
                } else if (type.family == Choice) {
                    one = one == "1" ? "\"b\"" : "\"a\"";
                }
                values += (i > 0 ? ", " : "") + one;
            }
            if (given > 1) {
                values = "[" + values + "]";
            }
            // The second key only closes the segment at time 2; its interp "none" is not one of
            // the six names under test.
            const std::string keys = R"({"time": 0, "interp": ")" + std::string(kind.interp) + R"(", "value": )" +
                                     values + R"(}, {"time": 2, "interp": "none", "value": 0})";
            bound(type.type, keys, "2");
            // Resource keys are bound by hand, a for even indexes and b for odd ones, so the
            // recorder sees the same 0, 1 pattern as the other choices.
            if (std::string(type.type) == "resource") {
                auto* track = static_cast<PropertyAnimation<ResourceValue>*>(animation_->tracks()[0]);
                for (int i = 0; i < given; ++i) {
                    track->keys[0].values[i].bind(i % 2 == 0 ? &a : &b);
                }
            }
            // The counting allocator is in place only around the two evaluations, and the saved
            // one is restored before any EXPECT can allocate.
            testing::CountingAllocator counter;
            zund::Allocator* saved = zund::g_globalAllocator;
            zund::g_globalAllocator = &counter;
            int writes = 0;
            double seen[2][4] = {};
            int components = 0;
            for (int i = 0; i < 2; ++i) {
                g_record.count = 0;
                // Times 0.5 and 1.5 are s = 0.25 and 0.75 of the length-2 segment.
                instance_->evaluate(i == 0 ? 0.5f : 1.5f);
                writes += g_record.count;
                // Only a call that wrote updates `seen`, so under instant the second row stays all
                // zero.
                if (g_record.count > 0) {
                    for (int c = 0; c < 4; ++c) {
                        seen[i][c] = g_record.last[c];
                    }
                    components = g_record.components;
                }
            }
            zund::g_globalAllocator = saved;
            const std::string where = std::string(type.type) + " " + kind.interp;
            EXPECT_EQ(counter.allocations, 0) << where;
            // ASSERT because the loop below reads `seen` for kind.writes rows.
            ASSERT_EQ(writes, kind.writes) << where;
            EXPECT_EQ(components, type.components) << where;
            for (int i = 0; i < kind.writes; ++i) {
                const double s = i == 0 ? 0.25 : 0.75;
                for (int c = 0; c < type.components; ++c) {
                    double expected = 0;
                    const std::string interp = kind.interp;
                    const bool chosen = interp == "instant" || interp == "constant";
                    switch (type.family) {
                    case Arithmetic:
                        // Component c of a float value was scaled by 2^c in the file, and every
                        // interpolation here is linear in the key values, so the expected value
                        // scales the same way.
                        expected = kind.arithmetic[i] * (1 << c);
                        break;
                    case Integer:
                        // Example: linear int3 at s = 0.75, component 2 runs from 0 to 9, and 0.75
                        // * 9 = 6.75 rounds half up to 7.
                        expected = chosen ? 0 : interp == "nearest" ? (s < 0.5 ? 0 : 3 * (c + 1))
                                                                    : std::floor(s * 3 * (c + 1) + 0.5);
                        break;
                    case Choice:
                        // Instant and constant keep the start value 0; every other interpolation
                        // switches to the end value 1 only past the midpoint.
                        expected = chosen || s < 0.5 ? 0 : 1;
                        break;
                    }
                    EXPECT_DOUBLE_EQ(seen[i][c], expected) << where << " s " << s << " component " << c;
                }
            }
        }
    }
    // The keys hold references to the stack resources a and b, so the animation and instance are
    // released before those go out of scope.
    animation_.reset();
    instance_.reset();
    g_resourceB = nullptr;
}

} // namespace
} // namespace dwen
