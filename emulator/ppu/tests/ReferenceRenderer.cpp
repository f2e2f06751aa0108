/*
 * Gives a slow, per-pixel model of line rendering, used to check the fast renderers. referenceLine
 * fills the sub-screen and main backdrop by colour window, then draws the layers in draw-list
 * order through slowPixel and blends them in referenceCompose. Bit 15 (kMarker) on a main pixel
 * means colour maths leaves that pixel alone. writeRegister, writeVramWords and writeColours drive
 * the unit only through its setters and ports. renderFrame runs a renderer in chunks, and
 * frameLine finds a rendered line in the current frame buffer.
 */
#include "emulator/ppu/tests/ReferenceRenderer.h"

#include <algorithm>

#include "emulator/ppu/TitleSettings.h"
#include "emulator/ppu/tests/PpuTestSupport.h"

namespace KMRD::test {

namespace {

constexpr uint16_t kMarker = 0x8000;

// Each colour is three 5-bit fields: red in bits 0-4, green in bits 5-9 and blue in bits 10-14.
int red(uint16_t c) { return c & 31; }
int green(uint16_t c) { return (c >> 5) & 31; }
int blue(uint16_t c) { return (c >> 10) & 31; }
uint16_t pack(int r, int g, int b) { return static_cast<uint16_t>(r | g << 5 | b << 10); }

uint16_t refAdd(uint16_t a, uint16_t b) {
    // The blue field and the marker are one field: the sum saturates at 0xFC00 (b's marker kept).
    const uint32_t top = std::min<uint32_t>((a & 0x7C00u) + (b & 0xFC00u), 0xFC00u);
    // Red and green clamp at 31 each. For example, a blue 31 plus b = 0x8400 gives 0x7C00 + 0x8400
    // = 0x10000, which clamps to 0xFC00.
    return static_cast<uint16_t>(std::min(red(a) + red(b), 31) | std::min(green(a) + green(b), 31) << 5 | top);
}
// Clamps each channel at 0 and always sets the marker, so the result is never blended again.
uint16_t refSubtract(uint16_t a, uint16_t b) {
    return pack(std::max(red(a) - red(b), 0), std::max(green(a) - green(b), 0), std::max(blue(a) - blue(b), 0)) | kMarker;
}
uint16_t refSubtractHalve(uint16_t a, uint16_t b) {
    // Subtracts, clamps and then halves, rounding down. For example, red 9 minus 2 gives 3.
    return pack(std::max(red(a) - red(b), 0) / 2, std::max(green(a) - green(b), 0) / 2,
                std::max(blue(a) - blue(b), 0) / 2) |
           kMarker;
}
uint16_t refAverage(uint16_t a, uint16_t b) {
    // Rounds down per channel. For example, red 3 and red 4 average to 3.
    return pack((red(a) + red(b)) / 2, (green(a) + green(b)) / 2, (blue(a) + blue(b)) / 2) | kMarker;
}
uint16_t refHalve(uint16_t a) { return pack(red(a) / 2, green(a) / 2, blue(a) / 2) | kMarker; }

// How a layer is fetched: bits per pixel, whether tiles are 16 pixels wide, and whether a drawn
// pixel ignores the depth test.
struct Fetch {
    int bpp;
    bool wide;
    bool storeAlways;
};

// Only these six renderer ids are modelled. Any other id, such as the sprite slot, returns false,
// and drawLayer draws nothing for it.
bool fetchFor(int id, Fetch& fetch) {
    switch (id) {
    case 0x08: fetch = {2, false, false}; return true;
    case 0x0E: fetch = {4, false, false}; return true;
    case 0x10: fetch = {4, false, true}; return true;
    case 0x15: fetch = {8, false, false}; return true;
    case 0x1A: fetch = {2, true, false}; return true;
    case 0x1F: fetch = {4, true, false}; return true;
    default: return false;
    }
}

// Value and tilemap entry of the layer's pixel at layer column xs of layer line y.
int layerPixel(const KPPU& k, const KPPU::LayerState& layer, const Fetch& fetch, int xs, int y, uint16_t& entry) {
    // tall also makes rows 16 lines high, when the horizontal mask is not 0x1FF. A quadrant covers
    // 32 tile rows or columns, which is 256 pixels, or 512 with 16-pixel tiles. For example, 8x8
    // tiles at xs = 300, y = 20 give quadrant 1, entry 2*32 + 5, pixel (4, 4).
    const bool tall = fetch.wide && layer.nHMask != 0x1FF;
    const int width = fetch.wide ? 16 : 8;
    const int r = tall ? (y >> 4) & 31 : (y >> 3) & 31;
    const int qy = tall ? (y >> 9) & 1 : (y >> 8) & 1;
    const int c = fetch.wide ? (xs >> 4) & 31 : (xs >> 3) & 31;
    const int qx = fetch.wide ? (xs >> 9) & 1 : (xs >> 8) & 1;
    entry = layer.apMapQuadrant[qy * 2 + qx][r * 32 + c];
    int tx = xs & (width - 1);
    int ty = fetch.wide ? y & 15 : y & 7;
    // Bit 14 mirrors across the whole tile width, so on 16-wide tiles it also swaps the left and
    // right halves.
    if (entry & 0x4000) tx = width - 1 - tx;
    if (entry & 0x8000) ty = (fetch.wide ? 15 : 7) - ty;
    uint32_t tile = entry & 0x3FF;
    // The lower half of a 16-line tile is 16 tiles further on, wrapping within the 10-bit tile
    // number.
    if (tall && ty >= 8) tile = (tile + 16) & 0x3FF;
    if (tx >= 8) tile += 1;
    // The character base counts in 8 KiB steps, and the sum wraps inside 64 KiB of VRAM.
    const uint32_t address = (uint32_t(layer.nCharBase) * 8192 + tile * 8 * fetch.bpp) & 0xFFFF;
    return slowPixel(k.pVram, fetch.bpp, address, ty & 7, tx & 7);
}

// Draws one BG layer over the spans of its window record. Columns with value 0 are transparent. A
// pixel is stored only when its depth is strictly greater than the one already there, so on a tie
// the layer drawn earlier keeps the pixel, unless storeAlways is set.
void drawLayer(const KPPU& k, const KPPU::ScreenState& screen, int layerIndex, int line, int factor, uint16_t* out,
               uint8_t* depth) {
    Fetch fetch;
    if (!fetchFor(screen.aRendererId[layerIndex], fetch)) return;
    const KPPU::LayerState& layer = k.layers[layerIndex];
    const uint8_t* window = screen.aLayerWindow[layerIndex];
    // Only wide fetches scale columns and scroll by factor. Other layers draw in 256-column units.
    const int f = fetch.wide ? factor : 1;
    int hs = layer.nScrollX * f;
    // With bWideScrollWrap512 set, wide 4bpp scroll is wrapped to 0-511 after scaling.
    if (fetch.wide && fetch.bpp == 4 && bWideScrollWrap512) hs &= 0x1FF;
    for (int s = 0; s < window[1]; ++s) {
        const int first = window[2 + 2 * s] * f;
        // With doubling and bWideSpanEndOdd, each span ends one column later. For example, span
        // 10-20 covers 20-41 instead of 20-40.
        const int last = window[3 + 2 * s] * f + (f == 2 && bWideSpanEndOdd ? 1 : 0);
        for (int x = first; x <= last; ++x) {
            uint16_t entry;
            const int v = layerPixel(k, layer, fetch, hs + x, line + layer.nScrollY, entry);
            if (v == 0) continue;
            // Below 8bpp, palette group bits 10-12 pick a block of 4 or 16 entries. For example,
            // 4bpp group 3, value 5 gives index 53.
            const int index = fetch.bpp == 8 ? v : ((entry >> 10) & 7) * (1 << fetch.bpp) + v;
            // Bit 13 of the entry picks the layer's high depth.
            const uint8_t d = (entry & 0x2000) ? layer.nDepthHigh : layer.nDepthLow;
            if (fetch.storeAlways || d > depth[x]) {
                out[x] = screen.apPalette[layerIndex][index];
                depth[x] = d;
            }
        }
    }
}

// Spans are inclusive pairs after the count in byte 1. A count of 0 means no column is inside.
bool insideSpans(const uint8_t* window, int x) {
    for (int i = 0; i < window[1]; ++i)
        if (x >= window[2 + 2 * i] && x <= window[3 + 2 * i]) return true;
    return false;
}

} // namespace

// Only the low byte selects the register, so a full address like 0x2105 acts as 0x05. Registers
// not listed are ignored.
void writeRegister(KPPU& k, int reg, uint32_t v) {
    reg &= 0xFF;
    if (reg == 0x00) KPPU::writeINIDISP(k, v);
    else if (reg == 0x01) KPPU::setObjectSelect(k, v);
    else if (reg == 0x05) KPPU::setBGMode(k, v);
    else if (reg == 0x06) KPPU::setMosaic(k, v);
    else if (reg >= 0x07 && reg <= 0x0A) KPPU::setScreenBase(k, reg - 7, v);
    else if (reg == 0x0B) KPPU::setCharBase12(k, v);
    else if (reg == 0x0C) KPPU::setCharBase34(k, v);
    else if (reg >= 0x0D && reg <= 0x14) {
        // 0x0D, 0x0F, 0x11 and 0x13 are the horizontal offsets of layers 0-3, and the registers
        // between them are vertical. For example, 0x10 gives (0x10 - 0x0E)/2 = 1, the vertical
        // offset of BG2.
        if ((reg - 0x0D) % 2 == 0) KPPU::writeBGHOFS(k, (reg - 0x0D) / 2, v);
        else KPPU::writeBGVOFS(k, (reg - 0x0E) / 2, v);
    } else if (reg == 0x1A) KPPU::setMode7Select(k, v);
    else if (reg >= 0x1B && reg <= 0x1E) KPPU::writeMode7Matrix(k, reg - 0x1B, v);
    else if (reg == 0x1F) KPPU::setMode7CentreX(k, v);
    else if (reg == 0x20) KPPU::setMode7CentreY(k, v);
    else if (reg == 0x21) k.nCgramAddr = static_cast<uint16_t>((v & 0xFF) * 2);
    else if (reg == 0x22) KPPU::writeCGRAMData(k, v);
    else if (reg >= 0x23 && reg <= 0x25) KPPU::setWindowSelect(k, reg - 0x23, v);
    else if (reg >= 0x26 && reg <= 0x29) KPPU::setWindowEdge(k, reg - 0x26, v);
    else if (reg >= 0x2A && reg <= 0x2B) KPPU::setWindowLogic(k, reg - 0x2A, v);
    else if (reg == 0x2C) KPPU::setMainLayers(k, v);
    else if (reg == 0x2D) KPPU::setSubLayers(k, v);
    else if (reg == 0x2E) KPPU::setMainWindowLayers(k, v);
    else if (reg == 0x2F) KPPU::setSubWindowLayers(k, v);
    else if (reg == 0x30) KPPU::setColourMathSelect(k, v);
    else if (reg == 0x31) KPPU::setColourMathLayers(k, v);
    else if (reg == 0x32) KPPU::setCOLDATA(k, v);
    else if (reg == 0x33) KPPU::setScreenInit(k, v);
}

// Writes the control value first, then the word address as low and then high half, then each word
// low byte before high byte. Callers such as randomMemories pass a whole run in one call.
void writeVramWords(KPPU& k, uint16_t wordAddress, const uint16_t* words, int count) {
    KPPU::writeVramControl(k, 0x80);
    KPPU::writeVramAddressLow(k, wordAddress & 0xFF);
    KPPU::writeVramAddressHigh(k, wordAddress >> 8);
    for (int i = 0; i < count; ++i) {
        KPPU::writeVramDataLow(k, words[i] & 0xFF);
        KPPU::writeVramDataHigh(k, words[i] >> 8);
    }
}

void writeColours(KPPU& k, int first, const uint16_t* colours, int count) {
    // Sets the start entry through register 0x21, then sends two byte writes per colour, low byte
    // first.
    writeRegister(k, 0x21, first);
    for (int i = 0; i < count; ++i) {
        KPPU::writeCGRAMData(k, colours[i] & 0xFF);
        KPPU::writeCGRAMData(k, colours[i] >> 8);
    }
}

// With two or more layers, the sprite slot goes after the first draw-list entry. Otherwise it goes
// first, followed by the single layer if there is one. The sprite slot is only placed in the
// order, not drawn, and because drawLayer needs a strictly greater depth, the order decides ties.
void referenceDrawLayers(const KPPU& k, const KPPU::ScreenState& screen, int line, int factor, uint16_t* out,
                         uint8_t* depth) {
    std::vector<int> order;
    const int count = screen.nLayerCount;
    if (count >= 2) {
        order.push_back(screen.aDrawList[0]);
        if (screen.bSprites) order.push_back(4);
        for (int i = 1; i < count; ++i) order.push_back(screen.aDrawList[i]);
    } else {
        if (screen.bSprites) order.push_back(4);
        if (count == 1) order.push_back(screen.aDrawList[0]);
    }
    for (int layer : order)
        if (layer < 4) drawLayer(k, screen, layer, line, factor, out, depth);
}

void referenceCompose(const KPPU& k, uint16_t* main, const uint16_t* sub, int factor) {
    const uint8_t* window = k.subScreen.aColourWindow;
    const bool withSub = k.bSubScreenNeeded != 0;
    const uint16_t fixed = k.aCgramNoMath[256];
    // With no sub-screen, a zero fixed colour and no halving, no pixel would change, so the line
    // is left as drawn.
    if (!withSub && k.aCgram[256] == 0 && !k.bMathHalf) return;
    // When the maths-layer set is exactly 0x20 and the backdrop equals its flag, the sub pixel
    // replaces the main one, halved if bMathHalf is set.
    const bool backdropOnly = k.nMathLayers == 0x20 && k.nBackdrop == k.nBackdropFlag;
    for (int i = 0; i < 256 * factor; ++i) {
        uint16_t& m = main[i];
        // Outside the sub colour window a pixel keeps its colour but gains the marker, so nothing
        // later blends it.
        if (!insideSpans(window, i / factor)) {
            m |= kMarker;
            continue;
        }
        // A pixel already carrying the marker skips maths. The forced-blank and outside-window
        // cases reach here as marked.
        if (m & kMarker) continue;
        if (withSub) {
            const uint16_t s = sub[i];
            if (backdropOnly) m = k.bMathHalf ? refHalve(s) : s;
            else if (k.nMathHalf == 0) m = refAdd(m, s);
            else if (k.nMathHalf == 1) m = (s & kMarker) ? refAverage(m, s) : refAdd(m, s | kMarker);
            else if (k.nMathHalf == 2) m = refSubtract(m, s);
            else m = (s & kMarker) ? refSubtractHalve(m, s) : refSubtract(m, s);
        } else if (k.aCgram[256] == 0) {
            // Reached only when bMathHalf is set, because of the early return above.
            m = refHalve(m);
        } else {
            if (k.nMathHalf == 0) m = refAdd(m, fixed);
            else if (k.nMathHalf == 1) m = refAverage(m, fixed);
            else if (k.nMathHalf == 2) m = refSubtract(m, fixed);
            else m = refSubtractHalve(m, fixed);
        }
    }
}

// Main pixels start marked, so under forced blank the whole line is marked and no maths runs.
std::vector<uint16_t> referenceLine(const KPPU& k, int line, int factor) {
    const int entries = 256 * factor;
    std::vector<uint16_t> main(entries, kMarker);
    if (k.bForcedBlank) return main;
    std::vector<uint16_t> sub(entries, 0xDEAD);
    // Sub pixels outside the sub colour window keep their initial value and depth 0xEE, so only
    // layers deeper than that, or storeAlways fetches, replace them.
    std::vector<uint8_t> subDepth(entries, 0xEE), mainDepth(entries, 0);
    if (k.bSubScreenNeeded) {
        // The fixed colour comes from the maths copy. It is marked unless halving is on.
        const uint16_t fill = static_cast<uint16_t>(k.aCgramMath[256] | (k.bMathHalf ? 0 : kMarker));
        const uint8_t* window = k.subScreen.aColourWindow;
        // A record whose first span is 255 to 0 also fills the whole line.
        const bool marker = window[2] == 0xFF && window[3] == 0;
        for (int i = 0; i < entries; ++i)
            if (marker || insideSpans(window, i / factor)) sub[i] = fill, subDepth[i] = 0;
        referenceDrawLayers(k, k.subScreen, line, factor, sub.data(), subDepth.data());
    }
    const uint8_t* mainWindow = k.mainScreen.aColourWindow;
    // Inside the main colour window the pixel starts as nBackdrop, and outside it as
    // nBackdropFlag.
    for (int i = 0; i < entries; ++i) main[i] = insideSpans(mainWindow, i / factor) ? k.nBackdrop : k.nBackdropFlag;
    // Layers are drawn only if the main colour window has at least one span.
    if (mainWindow[1] != 0) referenceDrawLayers(k, k.mainScreen, line, factor, main.data(), mainDepth.data());
    if (k.bMathActive) referenceCompose(k, main.data(), sub.data(), factor);
    return main;
}

const uint16_t* frameLine(const KPPU& k, int line, int factor) {
    if (factor == 1) return k.pCurFrame->pPixels + 256 * line;
    return k.pCurFrame->pPixels + ((k.bInterlace ? 479 : 239) - line) * 512;
}

// Starts a frame and calls the renderer once for each split target, then once more for the full
// line count, so chunked rendering can be compared with one pass.
void renderFrame(KPPU& k, KPPU::RenderLinesFn renderer, int lines, const std::vector<int>& splits) {
    KPPU::beginFrame(k);
    k.nRenderedLine = 0;
    for (int end : splits) {
        k.nTargetLine = static_cast<int16_t>(end);
        renderer(k);
    }
    k.nTargetLine = static_cast<int16_t>(lines);
    renderer(k);
}

} // namespace KMRD::test
