/*
 * Owns the single global SpriteBatcher. Creation allocates it through the global allocator, copies
 * the blend presets, then links the sprite, tilemap and mesh programs from a data root.
 * Destruction releases the programs before freeing the batcher. Each program goes through
 * makeProgram, which resets the vertex layout, links from the vertex, fragment and cached binary
 * paths, and looks up its named uniforms. Each step stops at the first failure and returns it,
 * leaving the batcher in place.
 */
#include "engine/resources/render/SpriteBatcher.h"

#include "base/Allocator.h"

#include <new>

namespace dwen::gfx {

SpriteBatcher* g_spriteBatcher = nullptr;

namespace {

constexpr VertexAttribute kSpriteAttributes[] = {
    {"aPosition", 2, GL_FLOAT}, {"aTexCoord", 2, GL_FLOAT}, {"aColor", 4, GL_FLOAT}};
constexpr VertexAttribute kTilemapAttributes[] = {{"aPosition", 2, GL_FLOAT}, {"aTexCoord", 2, GL_FLOAT}};
constexpr VertexAttribute kMeshAttributes[] = {
    {"aPosition", 3, GL_FLOAT}, {"aColor", 4, GL_FLOAT}, {"aTexCoord", 2, GL_FLOAT}};

template <std::size_t N>
zund::Result makeProgram(const std::string& root, const char* name, VertexLayout& layout,
                         const VertexAttribute (&attributes)[N], Program& program,
                         std::initializer_list<const char*> uniforms) {
    // Clearing first means a repeated call starts from an empty layout.
    layout.clear();
    zund::Result result = layout.set(N, attributes);
    if (zund::IsFailure(result)) {
        return result;
    }
    const std::string vertex = root + "/shaders/" + name + ".vsh";
    const std::string fragment = root + "/shaders/" + name + ".fsh";
    const std::string binary = root + "/" + name + "-program.bin";
    result = linkProgram(program, layout, vertex.c_str(), fragment.c_str(), binary.c_str());
    if (zund::IsFailure(result)) {
        return result;
    }
    for (const char* uniform : uniforms) {
        // Each named uniform's location is looked up once here; this function keeps none of the
        // results.
        program.getUniformLocation(uniform);
    }
    return 0;
}

} // namespace

zund::Result createSpriteBatcherObject() {
    if (g_spriteBatcher != nullptr) {
        // An existing batcher is left as it is, presets and programs included, and the call
        // reports success.
        return 0;
    }
    void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(SpriteBatcher),
                                            alignof(SpriteBatcher), 0);
    if (block == nullptr) {
        return zund::kResultOutOfMemory;
    }
    g_spriteBatcher = new (block) SpriteBatcher();
    for (std::uint32_t i = 0; i < kBlendModeCount; ++i) {
        g_spriteBatcher->blendPresets[i] = kBlendStatePresets[i];
    }
    return 0;
}

zund::Result createSpriteBatcher(const std::string& dataRoot) {
    zund::Result result = createSpriteBatcherObject();
    if (zund::IsFailure(result)) {
        return result;
    }
    SpriteBatcher& batcher = *g_spriteBatcher;
    result =
        makeProgram(dataRoot, "sprite", batcher.spriteLayout, kSpriteAttributes, batcher.spriteProgram, {});
    if (zund::IsFailure(result)) {
        return result;
    }
    result = makeProgram(dataRoot, "tilemap", batcher.tilemapLayout, kTilemapAttributes, batcher.tilemapProgram,
                         {"uObjectTransform", "uTileSize", "uColor"});
    if (zund::IsFailure(result)) {
        return result;
    }
    return makeProgram(dataRoot, "mesh", batcher.meshLayout, kMeshAttributes, batcher.meshProgram,
                       {"uWorldTransform", "uMeshColor"});
}

zund::Result destroySpriteBatcher() {
    if (g_spriteBatcher == nullptr) {
        return 0;
    }
    for (Program* program : {&g_spriteBatcher->tilemapProgram, &g_spriteBatcher->spriteProgram,
                             &g_spriteBatcher->meshProgram}) {
        const zund::Result result = program->release();
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    zund::DestroyAndFree(g_spriteBatcher, zund::GlobalOrDefaultAllocator());
    g_spriteBatcher = nullptr;
    return 0;
}

} // namespace dwen::gfx
