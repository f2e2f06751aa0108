// The layer renderer tables (by kind byte) and the renderer registry (by save-state key). Both are
// data: the cells below give a renderer id per kind and row, and one function turns an id into
// its renderer.
#include <array>

#include "emulator/ppu/KPPU.h"

namespace KMRD {

namespace {

using Fn = KPPU::LayerRenderFn;

// Renderer of each id 0x01-0x2B (index 0 unused).
constexpr std::array<Fn, 0x2C> kRendererById = {
    nullptr,             KPPU::renderLine_01, KPPU::renderLine_02, KPPU::renderLine_03,
    KPPU::renderLine_04, KPPU::renderLine_05, KPPU::renderLine_06, KPPU::renderLine_07,
    KPPU::renderLine_08, KPPU::renderLine_09, KPPU::renderLine_0A, KPPU::renderLine_0B,
    KPPU::renderLine_0C, KPPU::renderLine_0D, KPPU::renderLine_0E, KPPU::renderLine_0F,
    KPPU::renderLine_10, KPPU::renderLine_11, KPPU::renderLine_12, KPPU::renderLine_13,
    KPPU::renderLine_14, KPPU::renderLine_15, KPPU::renderLine_16, KPPU::renderLine_17,
    KPPU::renderLine_18, KPPU::renderLine_19, KPPU::renderLine_1A, KPPU::renderLine_1B,
    KPPU::renderLine_1C, KPPU::renderLine_1D, KPPU::renderLine_1E, KPPU::renderLine_1F,
    KPPU::renderLine_20, KPPU::renderLine_21, KPPU::renderLine_22, KPPU::renderLine_23,
    KPPU::renderLine_24, KPPU::renderLine_25, KPPU::renderLine_26, KPPU::renderLine_27,
    KPPU::renderLine_28, KPPU::renderLine_29, KPPU::renderLine_2A, KPPU::renderLine_2B,
};

struct Cell {
    uint8_t standard;
    uint8_t fast;
};

// Ids by kind (bits 0-3) and row (bits 4-5: plain, mosaic, offset-per-tile, both). The cells that
// depend on the first/last-drawn bits (kind 0 and 2 plain) are settled in the functions below.
constexpr Cell kCells[16][4] = {
    {{0x08, 0x0C}, {0x09, 0x09}, {0x0A, 0x0A}, {0x0B, 0x0B}},
    {{0x1A, 0x1E}, {0x1B, 0x1B}, {0x1C, 0x1C}, {0x1D, 0x1D}},
    {{0x0E, 0x13}, {0x0F, 0x0F}, {0x11, 0x11}, {0x12, 0x12}},
    {{0x1F, 0x23}, {0x20, 0x20}, {0x21, 0x21}, {0x22, 0x22}},
    {{0x15, 0x19}, {0x16, 0x16}, {0x17, 0x17}, {0x18, 0x18}},
    {{0x24, 0x24}, {0x25, 0x25}, {0x26, 0x26}, {0x27, 0x27}},
    {{0x28, 0x28}, {0x2B, 0x2B}, {0x28, 0x28}, {0x28, 0x28}},
    {{0x29, 0x29}, {0x2A, 0x2A}, {0x29, 0x29}, {0x29, 0x29}},
    {{0x03, 0x06}, {0x03, 0x06}, {0x03, 0x06}, {0x03, 0x06}},
    {{0x04, 0x04}, {0x04, 0x04}, {0x04, 0x04}, {0x04, 0x04}},
    {{0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}},
    {{0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}},
    {{0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}},
    {{0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}},
    {{0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}, {0x01, 0x01}},
    {{0x01, 0x02}, {0x01, 0x02}, {0x01, 0x02}, {0x01, 0x02}},
};

constexpr int standardId(int kindByte) {
    const int kind = kindByte & 15, row = (kindByte >> 4) & 3;
    // The first-drawn 4-bpp layer stores without the depth comparison.
    if (kind == 2 && row == 0 && (kindByte & 0x40)) return 0x10;
    return kCells[kind][row].standard;
}

constexpr int fastId(int kindByte) {
    const int kind = kindByte & 15, row = (kindByte >> 4) & 3;
    if (row == 0 && kind == 0 && (kindByte & 0x80)) return 0x0D; // last drawn: no depth stores
    if (row == 0 && kind == 2 && (kindByte & 0x40)) return 0x14; // first drawn: no comparison
    return kCells[kind][row].fast;
}

constexpr std::array<KPPU::LineRenderer, 256> makeStandard() {
    std::array<KPPU::LineRenderer, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const int id = standardId(i);
        table[i] = {kRendererById[id], static_cast<uint32_t>(id)};
    }
    return table;
}

constexpr std::array<Fn, 256> makeFast() {
    std::array<Fn, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = kRendererById[fastId(i)];
    return table;
}

constexpr KPPU::RegistryEntry layer(uint16_t key, int id) {
    return {key, kRendererById[id], nullptr, 0, static_cast<uint8_t>(id)};
}
constexpr KPPU::RegistryEntry linesEntry(uint16_t key, KPPU::RenderLinesFn function, int number) {
    return {key, nullptr, function, static_cast<uint8_t>(number), 0};
}

} // namespace

constinit const std::array<KPPU::LineRenderer, 256> KPPU::s_lineRenderers = makeStandard();
constinit const std::array<KPPU::LayerRenderFn, 256> KPPU::s_lineRenderersFast = makeFast();

// State keys are part of the save-state format and never change.
constinit const std::array<KPPU::RegistryEntry, 48> KPPU::s_rendererRegistry = {
    layer(0x100, 0x01), layer(0x104, 0x02), layer(0x108, 0x03), layer(0x10C, 0x04),
    layer(0x110, 0x07), layer(0x114, 0x05), layer(0x118, 0x06), layer(0x11C, 0x28),
    layer(0x120, 0x29), layer(0x124, 0x08), layer(0x128, 0x0C), layer(0x12C, 0x0D),
    layer(0x130, 0x0E), layer(0x134, 0x13), layer(0x138, 0x14), layer(0x140, 0x15),
    layer(0x144, 0x19), layer(0x148, 0x09), layer(0x14C, 0x0F), layer(0x150, 0x16),
    layer(0x154, 0x0A), layer(0x158, 0x11), layer(0x15C, 0x17), layer(0x160, 0x0B),
    layer(0x164, 0x12), layer(0x168, 0x18), layer(0x16C, 0x10), layer(0x170, 0x1A),
    layer(0x174, 0x1E), layer(0x178, 0x1F), layer(0x17C, 0x23), layer(0x180, 0x24),
    layer(0x184, 0x1B), layer(0x188, 0x20), layer(0x18C, 0x25), layer(0x190, 0x1C),
    layer(0x194, 0x21), layer(0x198, 0x26), layer(0x19C, 0x1D), layer(0x1A0, 0x22),
    layer(0x1A4, 0x27), linesEntry(0x200, KPPU::renderLines5, 5), linesEntry(0x204, KPPU::renderLines4, 4),
    linesEntry(0x208, KPPU::renderLines1, 1), linesEntry(0x20C, KPPU::renderLines2, 2),
    linesEntry(0x210, KPPU::renderLines3, 3), layer(0x214, 0x2B), layer(0x218, 0x2A),
};

KPPU::RegistryEntry KPPU::s_rendererRegistryByAddress[48];

} // namespace KMRD
