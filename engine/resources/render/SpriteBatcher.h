#pragma once

#include "base/Result.h"
#include "engine/resources/render/BlendState.h"
#include "engine/resources/render/DrawList.h"
#include "engine/resources/render/Program.h"
#include "engine/resources/render/VertexLayout.h"

#include <string>

namespace dwen {
class AnimatedSpriteComponent;
class VisualComponent;
template <class T> class ObjectPoolAllocator;
} // namespace dwen

namespace dwen::gfx {

class CameraList;
struct BatchSet;

// The batcher: blend presets, the three programs and the sorted draw list of started visual components.
struct SpriteBatcher {
    // Moves a started component to its place after its world z-index or texture changed.
    void resortDrawable(VisualComponent* component) { drawList.resort(component); }
    // Fills every camera's batches from the draw list and uploads the written ranges. 0x80640007 when a
    // current buffer is not idle at the start (the build then resets it, so the next frame recovers),
    // 0x80640008 when one is idle at upload, else the first emission failure.
    zund::Result build(CameraList& cameras);
    // Both buffers of every pipeline; the first failure.
    static zund::Result releaseBuffers(BatchSet& set);

    BlendState blendPresets[kBlendModeCount];
    VertexLayout spriteLayout;
    VertexLayout tilemapLayout;
    VertexLayout meshLayout;
    Program spriteProgram;
    Program tilemapProgram;
    Program meshProgram;
    DrawList drawList;
    // Pipeline indices inside every camera's batch set.
    std::uint32_t spritePipeline = 0;
    std::uint32_t tilemapPipeline = 1;
    std::uint32_t meshPipeline = 2;
    // The animated-sprite pool's live list, advanced by the framework update.
    const ObjectPoolAllocator<AnimatedSpriteComponent>* animatedSprites = nullptr;
};

extern SpriteBatcher* g_spriteBatcher;
// Makes the batcher without programs (a framework without a GL context keeps its draw list); nothing when
// it exists. 0x80000007 without memory.
zund::Result createSpriteBatcherObject();
// Makes the batcher and links its programs from `dataRoot` ("/shaders/<name>.vsh|fsh", "/<name>-program.bin").
// A layout or link failure is returned; the batcher stays for destroySpriteBatcher.
zund::Result createSpriteBatcher(const std::string& dataRoot);
// Releases the tilemap, sprite and mesh programs in that order; the first failure is returned and the
// batcher stays.
zund::Result destroySpriteBatcher();

} // namespace dwen::gfx
