/*
 * Checks the object-type table that BaseObject relies on. A minimal subclass reports a fixed type,
 * and each listed type's isKindOf answers are compared against the set of integer kind values it
 * must match, including values outside the enum. A second test pins the stored type names, the "?"
 * fallback for values that have no name, and that the classless types match no kind at all.
 */
#include "engine/scene/BaseObject.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

namespace dwen {
namespace {

using T = BASE_OBJECT_TYPE;

// Only getType is overridden, so isKindOf is answered from the stored type alone.
class TypedObject final : public BaseObject {
public:
    explicit TypedObject(T type) : type_(type) {}
    T getType() const override { return type_; }

private:
    T type_;
};

TEST(BaseObjectTypes, KindOfAnswersFollowTheClassTree) {
    struct Case {
        T type;
        std::set<int> kinds;
    } cases[] = {
        {T::BASE_SCRIPT_OBJECT, {0, 1}},
        {T::RESOURCE_HANDLE, {0, 2}},
        {T::WORLD_NODE, {0, 1, 3}},
        {T::COMPONENT, {0, 1, 4}},
        {T::VISUAL_COMPONENT, {0, 1, 4, 5}},
        {T::ANIMATED_SPRITE, {0, 1, 4, 5, 6}},
        {T::SCRIPT, {0, 1, 4, 8}},
        {T::LABEL, {0, 1, 4, 5, 9}},
        {T::MESH, {0, 1, 4, 5, 11}},
        {T::CAMERA, {0, 1, 4, 12}},
        {T::ANIMATOR, {0, 1, 4, 13}},
        {T::SOUND, {0, 1, 4, 14}},
        {T::SOUND_LISTENER, {0, 1, 4, 15}},
        {T::TILEMAP, {0, 1, 4, 5, 16}},
        {T::CLICKABLE, {0, 1, 4, 17}},
        {T::TEXTURE_COMPONENT, {0, 1, 4, 5, 18}},
        {T::SPRITE_COMPONENT, {0, 1, 4, 5, 19}},
    };
    for (const Case& row : cases) {
        const TypedObject object(row.type);
        EXPECT_EQ(object.getType(), row.type);
        // The range -3..24 also probes values below and above the named types, and those must all
        // answer false.
        for (int kind = -3; kind <= 24; ++kind) {
            EXPECT_EQ(object.isKindOf(static_cast<T>(kind)), row.kinds.count(kind) == 1)
                << baseObjectTypeName(row.type) << " kind " << kind;
        }
    }
}

TEST(BaseObjectTypes, StoredNames) {
    EXPECT_STREQ(baseObjectTypeName(T::BASE_OBJECT), "BASE_OBJECT_TYPE_BASE_OBJECT");
    EXPECT_STREQ(baseObjectTypeName(T::WORLD_NODE), "BASE_OBJECT_TYPE_WORLD_NODE");
    EXPECT_STREQ(baseObjectTypeName(T::SOUND_LISTENER), "BASE_OBJECT_TYPE_SOUND_LISTENER");
    EXPECT_STREQ(baseObjectTypeName(T::PARTICLE_SYSTEM_COMPONENT), "BASE_OBJECT_TYPE_PARTICLE_SYSTEM_COMPONENT");
    // Values with no stored name give "?", whether they are in range or negative.
    EXPECT_STREQ(baseObjectTypeName(static_cast<T>(21)), "?");
    EXPECT_STREQ(baseObjectTypeName(static_cast<T>(-1)), "?");
    // The classless values are nobody's kind, not even their own.
    for (T classless : {T::PHYSICS, T::VIDEO, T::PARTICLE_SYSTEM_COMPONENT}) {
        EXPECT_FALSE(isTypeKindOf(classless, classless));
        EXPECT_FALSE(isTypeKindOf(classless, T::BASE_OBJECT));
    }
}

} // namespace
} // namespace dwen
