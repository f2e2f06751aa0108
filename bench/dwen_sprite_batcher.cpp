// The batcher's frame build with its upload: 3,000 visible textured quads and one camera (goal: at most
// 1 ms of CPU), the same with two textures alternating in draw order, and with three cameras; and one
// label of 100 glyphs alone (its text emission, goal 10 us). The two-texture and three-camera builds
// are probes without a goal.

// Runs headless like the tests (SDL offscreen, Mesa software GL): source scripts/env.sh first.
#include "base/tests/ProgramFolder.h"
#include "engine/app/ScreenSizes.h"
#include "engine/resources/TextureResource.h"
#include "engine/resources/render/CameraList.h"
#include "engine/resources/render/SamplerState.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/TextureComponent.h"
#include "engine/scene/World.h"
#include "platform/gl/GlesContext.h"
#include "tools/fontbake/FontFileWriter.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The only screen size entry: index 0 at 1280 by 720. Each camera built by Scene targets index 0,
// and registerScreenSizes is given a count of 1.
constexpr dwen::gfx::ScreenSizeEntry kScreens[] = {{0, 1280, 720}};

// A texture resource that loads nothing and always reports 64 by 64. The quads only need a
// TextureResource to point at, so the build never reads real pixels.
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

// A GL context, the batcher, the camera list and a world of `quads` textured quads seen by `cameras`.
struct Scene {
    // The order matters: the global allocator is set before any engine object exists, and the
    // shader sources are copied into the fresh temporary folder before createSpriteBatcher reads
    // that folder. ok stays false if there is no GL context or if the batcher or camera list fails
    // to create. In that case neither loop adds a single node.
    Scene(int quads, int textures, int cameras) {
        zund::g_globalAllocator = zund::g_defaultAllocator;
        platform::gl::StartVideoForGles2();
        window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
        char pattern[] = "/tmp/dwen_bench_batcher_XXXXXX";
        directory = mkdtemp(pattern);
        std::filesystem::copy(zund::besideProgram(DWEN_SHADER_SOURCES), directory + "/shaders");
        dwen::createIdentifierTable();
        dwen::createWorld();
        dwen::gfx::createSamplerStates();
        ok = context != nullptr && dwen::gfx::createSpriteBatcher(directory) == 0 &&
             dwen::gfx::createCameraList(3096, 2048, 48, 0) == 0;
        dwen::gfx::registerScreenSizes(kScreens, 1);
        // Quads keep pointers into this vector, so it is sized once here and never resized
        // afterwards. A resize could move the textures out from under those pointers.
        this->textures.resize(static_cast<std::size_t>(textures));
        for (int i = 0; i < cameras && ok; ++i) {
            auto* camera = new dwen::CameraComponent();
            camera->setTargetScreen(0);
            dwen::WorldNode* node = dwen::WorldNode::createOrNull();
            dwen::g_world->root.addChild(node);
            node->addComponent(camera);
            camera->updateViewBounds();
        }
        for (int i = 0; i < quads && ok; ++i) {
            auto* quad = new dwen::TextureComponent();
            quad->setTexture(&this->textures[static_cast<std::size_t>(i % textures)]);
            quad->setSize(8.0f, 8.0f);
            // With two textures, each quad gets its own layer i, so draw order follows i and the
            // texture alternates on every quad. With one texture, every quad shares layer 0.
            quad->setLayer(textures > 1 ? i : 0);
            dwen::WorldNode* node = dwen::WorldNode::createOrNull();
            // Rows of 100 quads with a 10-unit pitch. Quad 0 sits at (-500, -300) and quad 2999 at
            // (490, -10), so 8-unit quads leave 2-unit gaps.
            node->setLocalPosition(static_cast<float>(i % 100) * 10.0f - 500.0f, static_cast<float>(i / 100) * 10.0f - 300.0f);
            dwen::g_world->root.addChild(node);
            node->addComponent(quad);
        }
    }
    // Nodes and their components are destroyed before the camera list and the batcher. The rest is
    // torn down in the reverse order of creation.
    ~Scene() {
        dwen::g_world->root.destroyChildren();
        dwen::gfx::destroyCameraList();
        dwen::gfx::destroySpriteBatcher();
        dwen::gfx::destroySamplerStates();
        dwen::destroyWorld();
        dwen::destroyIdentifierTable();
        if (context != nullptr) {
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        platform::gl::StopVideo();
        std::filesystem::remove_all(directory);
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::string directory;
    // The textures the quads point at; they live as long as the scene.
    std::vector<BenchTexture> textures;
    bool ok = false;
};

// Builds 3,000 quads. Each iteration builds the frame and then flips the camera list's buffers, as
// a frame would.
void runBuild(benchmark::State& state, int textures, int cameras) {
    Scene scene(3000, textures, cameras);
    if (!scene.ok) {
        state.SkipWithError("no GL context or batcher");
        return;
    }
    // Only the one-texture, one-camera build has a goal: 1,000 us. The other variants are probes.
    if (textures == 1 && cameras == 1) benchgoal::atMost(state, "us", 1000);
    for (auto _ : state) {
        dwen::gfx::g_spriteBatcher->build(*dwen::gfx::g_cameraList);
        dwen::gfx::g_cameraList->flipBuffers();
    }
}

void BM_Build3000OneTexture(benchmark::State& state) { runBuild(state, 1, 1); }
void BM_Build3000TwoTexturesAlternating(benchmark::State& state) { runBuild(state, 2, 1); }
void BM_Build3000ThreeCameras(benchmark::State& state) { runBuild(state, 1, 3); }
// Ten lines of ten glyphs of a one-glyph font.
void BM_BuildLabel100Glyphs(benchmark::State& state) {
    // No quads, so the label is the only thing the build emits.
    Scene scene(0, 1, 1);
    fontbake::DescriptionWriter writer;
    writer.common(10, 8);
    writer.chars({{'A', 0, 0, 8, 8, 0, 0, 8}});
    const fontbake::Bytes file =
        fontbake::fontFile(writer.bytes(), fontbake::whitePng(std::vector<std::uint8_t>(64, 255), 8, 8));
    dwen::FontResource font;
    // ok is checked first, so no font is loaded without a context. Both loadFromMemory and
    // finishLoad must return 0.
    if (!scene.ok || font.loadFromMemory(file.data(), static_cast<std::uint32_t>(file.size())) != 0 ||
        font.finishLoad() != 0) {
        state.SkipWithError("no GL context, batcher or font");
        return;
    }
    auto* label = new dwen::LabelComponent();
    label->setFontResource(&font);
    std::string text;
    for (int line = 0; line < 10; ++line) {
        text += line == 0 ? "AAAAAAAAAA" : "\nAAAAAAAAAA";
    }
    label->setText(text.c_str());
    dwen::WorldNode* node = dwen::WorldNode::createOrNull();
    dwen::g_world->root.addChild(node);
    node->addComponent(label);
    benchgoal::atMost(state, "us", 10);
    for (auto _ : state) {
        dwen::gfx::g_spriteBatcher->build(*dwen::gfx::g_cameraList);
        dwen::gfx::g_cameraList->flipBuffers();
    }
    // The font is a local and is destroyed before scene, but the label stays attached to its node
    // until the scene's destructor runs. Clearing the label's font first keeps it from holding the
    // font past this point.
    label->setFontResource(nullptr);
    font.unload();
}

// Reported in microseconds, the unit the goals use.
BENCHMARK(BM_Build3000OneTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Build3000TwoTexturesAlternating)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Build3000ThreeCameras)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildLabel100Glyphs)->Unit(benchmark::kMicrosecond);

} // namespace
