#pragma once

#include "base/Result.h"
#include "engine/resources/render/BlendState.h"
#include "engine/resources/render/Program.h"
#include "engine/resources/render/VertexLayout.h"

#include <string>

namespace dwen::gfx {

// The batcher's blend presets and its three programs; its draw list and build come with the drawing.
struct SpriteBatcher {
    BlendState blendPresets[kBlendModeCount];
    VertexLayout spriteLayout;
    VertexLayout tilemapLayout;
    VertexLayout meshLayout;
    Program spriteProgram;
    Program tilemapProgram;
    Program meshProgram;
};

extern SpriteBatcher* g_spriteBatcher;
// Makes the batcher and links its programs from `dataRoot` ("/shaders/<name>.vsh|fsh", "/<name>-program.bin").
// A layout or link failure is returned; the batcher stays for destroySpriteBatcher.
zund::Result createSpriteBatcher(const std::string& dataRoot);
// Releases the tilemap, sprite and mesh programs in that order; the first failure is returned and the
// batcher stays.
zund::Result destroySpriteBatcher();

} // namespace dwen::gfx
