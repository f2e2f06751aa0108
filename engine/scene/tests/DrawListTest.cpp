/*
 * Builds a thousand texture components on one node, each with a random texture and a layer from 0
 * to 19. It then makes three thousand random changes to one component's layer or texture,
 * sometimes clearing the texture to null. After each change it checks that the global draw list is
 * still in order and that each component's stored index matches its slot. Last, it checks that
 * re-sorting a component whose key has not changed leaves it where it was.
 */
#include "engine/scene/TextureComponent.h"
#include "engine/scene/tests/VisualFixture.h"

#include <random>

namespace dwen {
namespace {

class DrawList : public testing::VisualTest {};

// Sorted by (z ascending, texture key descending) and every stored index equal to its position.
::testing::AssertionResult consistent(const Vector<VisualComponent*>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->drawListIndex() != static_cast<std::int32_t>(i)) {
            return ::testing::AssertionFailure() << "index " << list[i]->drawListIndex() << " at " << i;
        }
        // precedes is asked whether the later element should come before the earlier one, so equal
        // keys pass and only a strict inversion fails.
        if (i > 0 && gfx::DrawList::precedes(*list[i], *list[i - 1])) {
            return ::testing::AssertionFailure() << "order broken at " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(DrawList, RandomResort) {
    std::vector<testing::FakeTexture*> textures;
    for (int i = 0; i < 8; ++i) {
        textures.push_back(texture());
    }
    // A fixed seed makes the sequence of textures, layers and moves the same on every run, so a
    // failure at a given move can be reproduced.
    std::mt19937 random(1234);
    WorldNode* node = worldNode();
    std::vector<TextureComponent*> components;
    for (int i = 0; i < 1000; ++i) {
        auto* component = make<TextureComponent>(COMPONENT_TYPE_TEXTURE);
        ASSERT_NE(component, nullptr);
        component->setTexture(textures[random() % textures.size()]);
        component->setLayer(static_cast<std::int32_t>(random() % 20));
        node->addComponent(component);
        components.push_back(component);
    }
    ASSERT_EQ(drawList().size(), 1000u);
    ASSERT_TRUE(consistent(drawList()));
    for (int move = 0; move < 3000; ++move) {
        TextureComponent* component = components[random() % components.size()];
        if (random() % 2 == 0) {
            component->setLayer(static_cast<std::int32_t>(random() % 20));
        } else {
            // Only the chosen branch of the conditional is evaluated, so a second random() is
            // drawn only for a real texture; a draw that is 8 modulo 9 gives null, about one
            // texture move in nine.
            component->setTexture(random() % 9 == 8 ? nullptr : textures[random() % textures.size()]);
        }
        ASSERT_TRUE(consistent(drawList())) << "after move " << move;
    }
    // Equal keys keep their relative order: a component re-sorted onto its own key does not move.
    TextureComponent* probe = components[17];
    const std::int32_t before = probe->drawListIndex();
    gfx::g_spriteBatcher->resortDrawable(probe);
    EXPECT_EQ(probe->drawListIndex(), before);
}

} // namespace
} // namespace dwen
