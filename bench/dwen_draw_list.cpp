// The draw list and sprite animations: re-sorting one entry of a 3,000-entry list after its layer
// changed (goal: median at most 10 us) and one animation step (goal: at most 50 ns).
#include "engine/resources/SpriteResources.h"
#include "engine/resources/render/DrawList.h"
#include "engine/scene/AnimatedSpriteComponent.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/TextureComponent.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <random>
#include <string>
#include <vector>

namespace {

// A stub texture with no loading, a fixed 64 by 64 size and an empty texture object. It lets
// components hold a texture without any resource files.
class BenchTexture final : public dwen::TextureResource {
public:
    zund::Result loadFromMemory(const void*, std::uint32_t) override { return 0; }
    zund::Result unload() override { return 0; }
    dwen::gfx::Texture& getTexture() override { return texture_; }
    dwen::TextureSize getSize() const override { return {64, 64}; }
    void samplePixel(float, float, dwen::gfx::Color&) const override {}

private:
    dwen::gfx::Texture texture_;
};

void BM_ResortDrawable(benchmark::State& state) {
    zund::g_globalAllocator = zund::g_defaultAllocator;
    // Sized once and never resized, so the texture pointers stored in the components stay valid.
    std::vector<BenchTexture> textures(8);
    std::vector<dwen::TextureComponent*> components;
    dwen::gfx::DrawList list;
    std::mt19937 random(7);
    // Seed 7 makes the 3,000 inserts, and the picks in the timed loop that continue the same
    // sequence, repeat from run to run.
    for (int i = 0; i < 3000; ++i) {
        auto* component = new dwen::TextureComponent();
        component->setTexture(&textures[random() % textures.size()]);
        component->setLayer(static_cast<std::int32_t>(random() % 50));
        list.insert(component);
        components.push_back(component);
    }
    benchgoal::atMost(state, "us", 10);
    for (auto _ : state) {
        dwen::TextureComponent* component = components[random() % components.size()];
        // About one pick in 50 draws the layer it already has, so some resorts leave the order
        // unchanged.
        component->setLayer(static_cast<std::int32_t>(random() % 50));
        list.resort(component);
    }
    // The components were allocated with new, so they are freed here by hand.
    for (dwen::TextureComponent* component : components) {
        delete component;
    }
}
BENCHMARK(BM_ResortDrawable)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AnimationAdvance(benchmark::State& state) {
    zund::g_globalAllocator = zund::g_defaultAllocator;
    // The identifier table is created before the inner block and destroyed after it, so the sheet
    // and the animation are parsed and destroyed while the table exists.
    dwen::createIdentifierTable();
    {
        dwen::SpriteSheet sheet;
        const std::string sheetText = R"({"texture": {"id": "t", "width": 64, "height": 64}, "sprites": {
            "a": {"textureFrame": [0, 0, 32, 32], "sourceSize": [32, 32], "sourceOffset": [0, 0], "pivot": [16, 16]},
            "b": {"textureFrame": [32, 0, 32, 32], "sourceSize": [32, 32], "sourceOffset": [0, 0], "pivot": [16, 16]}}})";
        sheet.loadFromMemory(sheetText.data(), static_cast<std::uint32_t>(sheetText.size()));
        dwen::SpriteAnimationResource animation;
        // Four frames of 100 each, and each step advances by 1/60. Because looped is set, the time
        // keeps wrapping for any number of iterations.
        const std::string text = R"({"sprite_sheet": "s", "frames": [[100, "a"], [100, "b"], [100, "a"], [100, "b"]]})";
        animation.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size()));
        animation.bindFrames(&sheet);
        dwen::SpriteAnimationState animationState;
        animationState.animation = &animation;
        animationState.looped = true;
        benchgoal::atMost(state, "ns", 50);
        for (auto _ : state) {
            animationState.advance(1.0f / 60.0f);
            benchmark::DoNotOptimize(animationState.time);
        }
        // Unbinds the animation's frames from the sheet before both go out of scope at the end of
        // the block.
        animation.bindFrames(nullptr);
    }
    dwen::destroyIdentifierTable();
}
BENCHMARK(BM_AnimationAdvance)->Unit(benchmark::kNanosecond);

} // namespace
