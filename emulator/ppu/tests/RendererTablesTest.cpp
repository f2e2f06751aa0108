/*
 * Checks KPPU's static renderer tables against copies written out here. It covers the 256 kind
 * bytes that select a standard and a fast layer renderer, and the 48-entry registry of keyed layer
 * and line-range functions with its lookups by key and by function. It checks that misses,
 * mismatched families and unregistered pointers fall back to entry 0, the empty renderer. It also
 * checks that a state load repairs corrupted renderer slots. The fixture rebuilds the by-address
 * copy before each test, because function lookups use it.
 */
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {
namespace {

// The cell table as the renderer contract gives it, written out again here: ids by kind (0-15) and
// row (plain, mosaic, offset-per-tile, both), standard then fast. 0xFF marks the cells that depend
// on the first/last-drawn bits, settled in expectedStandard/expectedFast.
constexpr uint8_t kStandard[16][4] = {
    {0x08, 0x09, 0x0A, 0x0B}, {0x1A, 0x1B, 0x1C, 0x1D}, {0xFF, 0x0F, 0x11, 0x12}, {0x1F, 0x20, 0x21, 0x22},
    {0x15, 0x16, 0x17, 0x18}, {0x24, 0x25, 0x26, 0x27}, {0x28, 0x2B, 0x28, 0x28}, {0x29, 0x2A, 0x29, 0x29},
    {0x03, 0x03, 0x03, 0x03}, {0x04, 0x04, 0x04, 0x04}, {0x01, 0x01, 0x01, 0x01}, {0x01, 0x01, 0x01, 0x01},
    {0x01, 0x01, 0x01, 0x01}, {0x01, 0x01, 0x01, 0x01}, {0x01, 0x01, 0x01, 0x01}, {0x01, 0x01, 0x01, 0x01},
};
// kFast differs from kStandard in the plain row of kinds 0, 1, 3 and 4, and in kinds 8 and 15.
constexpr uint8_t kFast[16][4] = {
    {0xFF, 0x09, 0x0A, 0x0B}, {0x1E, 0x1B, 0x1C, 0x1D}, {0xFF, 0x0F, 0x11, 0x12}, {0x23, 0x20, 0x21, 0x22},
    {0x19, 0x16, 0x17, 0x18}, {0x24, 0x25, 0x26, 0x27}, {0x28, 0x2B, 0x28, 0x28}, {0x29, 0x2A, 0x29, 0x29},
    {0x06, 0x06, 0x06, 0x06}, {0x04, 0x04, 0x04, 0x04}, {0x01, 0x01, 0x01, 0x01}, {0x01, 0x01, 0x01, 0x01},
    {0x01, 0x01, 0x01, 0x01}, {0x01, 0x01, 0x01, 0x01}, {0x01, 0x01, 0x01, 0x01}, {0x02, 0x02, 0x02, 0x02},
};
// Ids of the renderers that EmptyRenderersWriteNothing shows leave the colour and depth lines
// untouched.
constexpr uint8_t kEmptyIds[] = {0x01, 0x0B, 0x1C, 0x1D, 0x22, 0x24, 0x25, 0x26, 0x27};

// The kind is the low 4 bits and the row is bits 4-5. For example, 0x42 is kind 2, row 0, a 0xFF
// cell that resolves to 0x10 because bit 0x40 is set, while 0x82 resolves to 0x0E.
int expectedStandard(int kindByte) {
    const int id = kStandard[kindByte & 15][(kindByte >> 4) & 3];
    if (id != 0xFF) return id;
    return kindByte & 0x40 ? 0x10 : 0x0E;
}

// In the fast table, the kind-0 plain cell also depends on a bit, here 0x80 (giving 0x0D, else
// 0x0C). The kind-2 cell picks 0x14 or 0x13 by bit 0x40, so 0x42 gives 0x14.
int expectedFast(int kindByte) {
    const int id = kFast[kindByte & 15][(kindByte >> 4) & 3];
    if (id != 0xFF) return id;
    if ((kindByte & 15) == 0) return kindByte & 0x80 ? 0x0D : 0x0C;
    return kindByte & 0x40 ? 0x14 : 0x13;
}

// A function pointer of the other signature, as a state file could name one.
template <typename To, typename From>
To foreignPointer(From function) {
    // Casts through void(*)() to get a pointer of the other type. It is only ever looked up, never
    // called.
    return reinterpret_cast<To>(reinterpret_cast<void (*)()>(function));
}

bool isEmptyId(int id) { return std::find(std::begin(kEmptyIds), std::end(kEmptyIds), id) != std::end(kEmptyIds); }

class RendererRegistry : public ::testing::Test {
protected:
    void SetUp() override { KPPU::buildRendererRegistryByAddress(); }
};

TEST_F(RendererRegistry, EveryKindByteSelectsTheRendererOfItsCell) {
    for (int kindByte = 0; kindByte < 256; ++kindByte) {
        // The standard table stores both the id and the function. The fast table stores only
        // functions, so the fast id is read back from the registry entry.
        const KPPU::LineRenderer& standard = KPPU::s_lineRenderers[kindByte];
        ASSERT_EQ(standard.id, uint32_t(expectedStandard(kindByte))) << "kind byte " << kindByte;
        ASSERT_EQ(KPPU::rendererByFunction(standard.function).rendererId, standard.id) << "kind byte " << kindByte;
        const KPPU::RegistryEntry& fast = KPPU::rendererByFunction(KPPU::s_lineRenderersFast[kindByte]);
        ASSERT_EQ(fast.rendererId, expectedFast(kindByte)) << "fast, kind byte " << kindByte;
        ASSERT_EQ(fast.layerFunction, KPPU::s_lineRenderersFast[kindByte]) << "fast, kind byte " << kindByte;
    }
    struct Row {
        int kindByte;
        int standard;
        int fast;
    };
    // Spot values: 0x0F is kind 15 (standard 0x01, fast 0x02), 0x08 is kind 8 (0x03 and 0x06), and
    // 0x19 is kind 9, row 1 (0x04).
    const Row rows[] = {{0x20, 0x0A, 0x0A}, {0x42, 0x10, 0x14}, {0x80, 0x08, 0x0D}, {0x0A, 0x01, 0x01},
                        {0x0E, 0x01, 0x01}, {0x0F, 0x01, 0x02}, {0x08, 0x03, 0x06}, {0x19, 0x04, 0x04}};
    for (const Row& row : rows) {
        EXPECT_EQ(KPPU::s_lineRenderers[row.kindByte].id, uint32_t(row.standard)) << row.kindByte;
        EXPECT_EQ(KPPU::rendererByFunction(KPPU::s_lineRenderersFast[row.kindByte]).rendererId, row.fast) << row.kindByte;
    }
    // Kind 5 in every row, kinds 1 and 0 in rows 2 and 3, and kind 3 in row 3 are all empty cells.
    // No 0xFF cell is among them, so none of the four high-bit variants changes the id.
    for (int kindByte : {0x05, 0x15, 0x25, 0x35, 0x21, 0x30, 0x31, 0x33})
        for (int variant : {0x00, 0x40, 0x80, 0xC0}) {
            EXPECT_TRUE(isEmptyId(KPPU::s_lineRenderers[kindByte | variant].id)) << (kindByte | variant);
            EXPECT_TRUE(isEmptyId(KPPU::rendererByFunction(KPPU::s_lineRenderersFast[kindByte | variant]).rendererId));
        }
}

TEST_F(RendererRegistry, KeysFunctionsAndRoundTrips) {
    std::vector<int> expectedKeys;
    // 0x100 to 0x1A4 in steps of 4 is 42 keys, minus the gap at 0x13C, which leaves 41. Adding the
    // 7 keys 0x200-0x218 gives 48.
    for (int key = 0x100; key <= 0x1A4; key += 4)
        if (key != 0x13C) expectedKeys.push_back(key);
    for (int key = 0x200; key <= 0x218; key += 4) expectedKeys.push_back(key);
    ASSERT_EQ(expectedKeys.size(), 48u);

    std::set<uintptr_t> addresses;
    std::set<int> layerIds, lineNumbers;
    for (size_t i = 0; i < 48; ++i) {
        const KPPU::RegistryEntry& e = KPPU::s_rendererRegistry[i];
        EXPECT_EQ(e.key, expectedKeys[i]) << i;
        // Exactly one of the two function pointers is set in each entry.
        EXPECT_TRUE((e.layerFunction != nullptr) != (e.linesFunction != nullptr)) << i;
        addresses.insert(e.address());
        if (e.layerFunction) {
            layerIds.insert(e.rendererId);
            EXPECT_EQ(e.lineRangeNumber, 0);
            // Round trip: function to key to entry must land on this same entry, in its own
            // family.
            const KPPU::RegistryEntry& back = KPPU::rendererByKey(KPPU::rendererByFunction(e.layerFunction).key,
                                                                  KPPU::RendererFamily::Layer);
            EXPECT_EQ(&back, &e) << "layer key " << e.key;
            EXPECT_EQ(KPPU::rendererStateKey(e.layerFunction), e.key);
        } else {
            lineNumbers.insert(e.lineRangeNumber);
            EXPECT_EQ(e.rendererId, 0);
            const KPPU::RegistryEntry& back = KPPU::rendererByKey(KPPU::rendererByFunction(e.linesFunction).key,
                                                                  KPPU::RendererFamily::LineRange);
            EXPECT_EQ(&back, &e) << "line-range key " << e.key;
            EXPECT_EQ(KPPU::rendererStateKey(e.linesFunction), e.key);
        }
    }
    // Identical-code folding must not have merged the empty members.
    EXPECT_EQ(addresses.size(), 48u);
    // 43 distinct ids need at least 43 layer entries, and 5 distinct line numbers need at least 5
    // line-range entries. That is all 48 entries, and the 43 ids cover 0x01-0x2B with no gaps.
    EXPECT_EQ(layerIds.size(), 43u);
    EXPECT_EQ(*layerIds.begin(), 0x01);
    EXPECT_EQ(*layerIds.rbegin(), 0x2B);
    EXPECT_EQ(lineNumbers, (std::set<int>{1, 2, 3, 4, 5}));

    // The address copy is sorted by whole addresses.
    for (int i = 1; i < 48; ++i)
        EXPECT_LT(KPPU::s_rendererRegistryByAddress[i - 1].address(), KPPU::s_rendererRegistryByAddress[i].address());
}

TEST_F(RendererRegistry, KeyLookupsAnswerTheEmptyRendererOnMissesAndForeignFamilies) {
    // Entry 0 is the empty renderer that every miss answers.
    const KPPU::RegistryEntry& empty = KPPU::s_rendererRegistry[0];
    ASSERT_EQ(empty.layerFunction, &KPPU::renderLine_01);
    struct Row {
        uint32_t key;
        KPPU::RendererFamily family;
        int expectedId;      // layer family
        int expectedNumber;  // line-range family
        bool miss;
    };
    using F = KPPU::RendererFamily;
    // The misses are the gap key 0x13C, keys past the end or below the start, a key that is not a
    // multiple of 4, and existing keys asked in the wrong family.
    const Row rows[] = {
        {0x16C, F::Layer, 0x10, 0, false}, {0x110, F::Layer, 0x07, 0, false}, {0x114, F::Layer, 0x05, 0, false},
        {0x214, F::Layer, 0x2B, 0, false}, {0x204, F::LineRange, 0, 4, false}, {0x200, F::LineRange, 0, 5, false},
        {0x13C, F::Layer, 0, 0, true},     {0x21C, F::Layer, 0, 0, true},     {0xFFFF, F::Layer, 0, 0, true},
        {0x0FC, F::Layer, 0, 0, true},     {0x102, F::Layer, 0, 0, true},     {0x204, F::Layer, 0, 0, true},
        {0x16C, F::LineRange, 0, 0, true}, {0x100, F::LineRange, 0, 0, true},
    };
    for (const Row& row : rows) {
        const KPPU::RegistryEntry& e = KPPU::rendererByKey(row.key, row.family);
        if (row.miss) {
            EXPECT_EQ(&e, &empty) << std::hex << row.key;
            continue;
        }
        EXPECT_EQ(e.key, row.key);
        EXPECT_EQ(e.rendererId, row.expectedId) << std::hex << row.key;
        EXPECT_EQ(e.lineRangeNumber, row.expectedNumber) << std::hex << row.key;
    }
    // A line-range renderer's address looked up as a layer renderer is refused, and the other way.
    const auto asLayer = foreignPointer<KPPU::LayerRenderFn>(&KPPU::renderLines4);
    const auto asLines = foreignPointer<KPPU::RenderLinesFn>(&KPPU::renderLine_10);
    EXPECT_EQ(&KPPU::rendererByFunction(asLayer), &empty);
    EXPECT_EQ(&KPPU::rendererByFunction(asLines), &empty);
}

// These have the right signatures but are not in the registry.
void notARenderer(KPPU&, KPPU::ScreenState&, int) {}
void notALineRenderer(KPPU&) {}

TEST_F(RendererRegistry, UnregisteredPointerIsSavedAsTheEmptyKeyWithoutTouchingTheField) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    k.mainScreen.apRenderer[2] = notARenderer;
    k.pRenderLines = notALineRenderer;
    // In debug builds the call must die with the message. Otherwise it runs and must answer the
    // empty key 0x100.
    EXPECT_DEBUG_DEATH(EXPECT_EQ(KPPU::rendererStateKey(k.mainScreen.apRenderer[2]), 0x100), "not in the registry");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(KPPU::rendererStateKey(k.pRenderLines), 0x100), "not in the registry");
    // Computing the state key must leave the unregistered pointers in their fields.
    EXPECT_EQ(k.mainScreen.apRenderer[2], &notARenderer);
    EXPECT_EQ(k.pRenderLines, &notALineRenderer);
}

TEST_F(RendererRegistry, EmptyRenderersWriteNothing) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    // BG1's window is one full-line segment. The prefilled 0x1234 colours and zero depths make any
    // write show.
    k.mainScreen.aLayerWindow[0][1] = 1;
    k.mainScreen.aLayerWindow[0][2] = 0;
    k.mainScreen.aLayerWindow[0][3] = 255;
    std::fill_n(k.mainScreen.pOut, 512, uint16_t(0x1234));
    std::fill_n(k.mainScreen.pAux, 512, uint8_t(0));
    for (int id : kEmptyIds) {
        const KPPU::RegistryEntry* entry = nullptr;
        for (const auto& e : KPPU::s_rendererRegistry)
            if (e.layerFunction && e.rendererId == id) entry = &e;
        ASSERT_NE(entry, nullptr) << id;
        for (int layer = 0; layer < 5; ++layer) entry->layerFunction(k, k.mainScreen, layer);
    }
    for (int x = 0; x < 512; ++x) {
        ASSERT_EQ(k.mainScreen.pOut[x], 0x1234) << x;
        ASSERT_EQ(k.mainScreen.pAux[x], 0) << x;
    }
}

TEST_F(RendererRegistry, RestoredStateWithSwappedFamiliesEndsWithWorkingSlots) {
    auto owner = makePoweredOn();
    KPPU& k = owner->ppu;
    // A line-range renderer in a layer slot, a layer renderer in pRenderLines, a foreign pointer,
    // and a registered renderer whose id byte does not match it.
    k.mainScreen.aRendererIndex[0] = 0x42;
    // Four kinds of corruption: a line-range function in a layer slot, an unregistered address, a
    // registered layer renderer whose id byte is wrong, and a layer function in pRenderLines with
    // out-of-range id 9.
    k.mainScreen.apRenderer[0] = foreignPointer<KPPU::LayerRenderFn>(&KPPU::renderLines5);
    k.subScreen.aRendererIndex[1] = 0x10;
    k.subScreen.apRenderer[1] = reinterpret_cast<KPPU::LayerRenderFn>(0x1234);
    k.subScreen.apRenderer[3] = KPPU::renderLine_07;
    k.subScreen.aRendererId[3] = 0x22;
    k.pRenderLines = foreignPointer<KPPU::RenderLinesFn>(&KPPU::renderLine_15);
    k.nRenderLinesId = 9;
    KPPU::afterStateLoad(k, KPPU::StateSource::QuickSave);

    // A slot whose pointer is not a registered layer renderer is rebuilt from its index byte.
    // Index 0x42 gives id 0x10.
    EXPECT_EQ(k.mainScreen.apRenderer[0], KPPU::s_lineRenderers[0x42].function);
    EXPECT_EQ(k.mainScreen.aRendererId[0], 0x10);
    EXPECT_EQ(k.subScreen.apRenderer[1], KPPU::s_lineRenderers[0x10].function);
    EXPECT_EQ(k.subScreen.aRendererId[1], 0x09);
    // A registered pointer is kept, and only its id byte is corrected, to 0x07.
    EXPECT_EQ(k.subScreen.apRenderer[3], &KPPU::renderLine_07);
    EXPECT_EQ(k.subScreen.aRendererId[3], 0x07);
    for (KPPU::ScreenState* screen : {&k.subScreen, &k.mainScreen})
        for (int slot = 0; slot < 5; ++slot) {
            const KPPU::RegistryEntry& e = KPPU::rendererByFunction(screen->apRenderer[slot]);
            EXPECT_EQ(e.layerFunction, screen->apRenderer[slot]) << slot;
            EXPECT_EQ(e.rendererId, screen->aRendererId[slot]) << slot;
        }
    const KPPU::RegistryEntry& lines = KPPU::rendererByFunction(k.pRenderLines);
    ASSERT_EQ(lines.linesFunction, k.pRenderLines);
    EXPECT_EQ(lines.lineRangeNumber, k.nRenderLinesId);

    // The restored renderer draws: the pending lines are filled.
    k.bForcedBlank = 1;
    k.nTargetLine = 3;
    KPPU::renderPending(k);
    EXPECT_EQ(k.nRenderedLine, 3);
    EXPECT_EQ(k.pNextLine256[2 * 256 + 255], 0x8000);
}

TEST_F(RendererRegistry, PowerOnPutsTheSpriteRendererIntoTheMainScreen) {
    auto owner = makePoweredOn();
    // Power-on fills the sprite slot with kind 8's renderer, id 0x03.
    EXPECT_EQ(owner->ppu.mainScreen.apRenderer[4], &KPPU::renderLine_03);
    EXPECT_EQ(owner->ppu.mainScreen.aRendererId[4], 0x03);
}

} // namespace
} // namespace KMRD::test
