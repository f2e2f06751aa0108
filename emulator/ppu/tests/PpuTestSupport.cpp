/*
 * Implements the shared test helpers. makePoweredOn builds a zeroed owner and powers the picture
 * unit on. slowPixel, slowCacheTile and slowCache rebuild the tile caches from VRAM bit planes one
 * pixel at a time, for comparison with the fast caches. encodeTile, putTile, putMapEntry,
 * identityPalette and randomMemories write test content through the VRAM and CGRAM ports.
 * FrameRingOwner swaps the global decoder table and installs recordingRenderer, which logs each
 * call into the shared g_renderCalls. The constructor clears that log and the destructor restores
 * the table.
 */
#include "emulator/ppu/tests/PpuTestSupport.h"
#include "emulator/ppu/tests/ReferenceRenderer.h"

namespace KMRD::test {

// One entry per recordingRenderer call. It is global, so only FrameRingOwner's constructor empties
// it.
std::vector<RenderCall> g_renderCalls;

// make_unique value-initialises PpuOwner, which has no user constructor, so the register shadow
// and work RAM start at zero before power-on.
std::unique_ptr<PpuOwner> makePoweredOn(uint16_t visibleLines) {
    auto owner = std::make_unique<PpuOwner>();
    KPPU::powerOn(owner->ppu, nullptr, visibleLines);
    return owner;
}

// Planes come in pairs. Pair p holds 16 bytes at tile + 16p, with row r's even plane at byte 2r
// and its odd plane at 2r+1, and bit 7 is the leftmost pixel. For example, 4bpp plane 2 of row 3
// is byte tile + 22.
int slowPixel(const uint8_t* vram, int bitsPerPixel, uint32_t tile, int row, int x) {
    int value = 0;
    for (int plane = 0; plane < bitsPerPixel; ++plane) {
        const uint8_t b = vram[tile + 16 * (plane >> 1) + 2 * row + (plane & 1)];
        value |= ((b >> (7 - x)) & 1) << plane;
    }
    return value;
}

// Rounds the address down to the start of its tile, 16, 32 or 64 bytes, and re-decodes all 64
// pixels. Each depth's packed size equals its VRAM size, so cache offsets match VRAM offsets.
void slowCacheTile(const uint8_t* vram, int bitsPerPixel, uint32_t address, std::vector<uint8_t>& cache) {
    const uint32_t tileBytes = 8 * bitsPerPixel;
    const uint32_t tile = address & ~(tileBytes - 1);
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x) {
            const int p = slowPixel(vram, bitsPerPixel, tile, row, x);
            if (bitsPerPixel == 2) {
                // 2bpp packs four pixels per byte with the leftmost pixel in the top bits. For
                // example, x = 5 goes to byte tile + 2*row + 1 at shift 4.
                uint8_t& byte = cache[tile + 2 * row + x / 4];
                const int shift = 6 - 2 * (x & 3);
                // Old bits are masked out first, so re-decoding a changed tile overwrites the byte
                // rather than merging into it.
                byte = static_cast<uint8_t>((byte & ~(3 << shift)) | (p << shift));
            } else if (bitsPerPixel == 4) {
                uint8_t& byte = cache[tile + 4 * row + x / 2];
                // 4bpp puts even columns in the high nibble and odd columns in the low nibble,
                // four bytes per row.
                const int shift = (x & 1) ? 0 : 4;
                byte = static_cast<uint8_t>((byte & ~(15 << shift)) | (p << shift));
            } else {
                cache[tile + 8 * row + x] = static_cast<uint8_t>(p);
            }
        }
}

// Builds a 64 KiB cache, the size of VRAM, stepping by the tile size of the chosen depth.
std::vector<uint8_t> slowCache(const uint8_t* vram, int bitsPerPixel) {
    std::vector<uint8_t> cache(0x10000);
    for (uint32_t tile = 0; tile < 0x10000; tile += 8 * bitsPerPixel) slowCacheTile(vram, bitsPerPixel, tile, cache);
    return cache;
}

std::vector<uint8_t> recount(const uint8_t* vram, int blockSize) {
    std::vector<uint8_t> counts(0x10000 / blockSize);
    // Counts non-zero bytes per block. For example, with blockSize 64, bytes 0x40-0x7F count into
    // counts[1].
    for (uint32_t a = 0; a < 0x10000; ++a) counts[a / blockSize] += vram[a] != 0;
    return counts;
}

// Logs the requested range, then writes each line number from nRenderedLine up to, but not
// including, nTargetLine into the first pixel of that line. It advances pOut by nLineStep each
// time, so tests can tell which buffer position got which line. An empty range is still logged.
void recordingRenderer(KPPU& k) {
    g_renderCalls.push_back({k.nRenderedLine, k.nTargetLine});
    for (int line = k.nRenderedLine; line < k.nTargetLine; ++line) {
        k.mainScreen.pOut[0] = static_cast<uint16_t>(line);
        k.mainScreen.pOut += k.nLineStep;
    }
    // Marks the target as reached, as a real renderer does, so the next call starts where this one
    // stopped.
    k.nRenderedLine = k.nTargetLine;
}

namespace {
// Replaces the renderer choice, so register writes cannot swap out recordingRenderer.
void keepRenderer(KPPU&) {}
} // namespace

// Members initialise in declaration order, so the decoder table is copied before power-on, and is
// replaced only once power-on has finished.
FrameRingOwner::FrameRingOwner(uint16_t visibleLines)
    : savedDecoders(KPPU::s_decoders), owner(makePoweredOn(visibleLines)), ppu(owner->ppu) {
    KPPU::s_decoders.selectLineRenderer = keepRenderer;
    ppu.pRenderLines = recordingRenderer;
    g_renderCalls.clear();
}

// Restores the real decoders, so tests run after this owner get the normal renderer choice.
FrameRingOwner::~FrameRingOwner() { KPPU::s_decoders = savedDecoders; }

// The inverse of slowPixel, in 16-bit words: plane pair p, row r is word 8p + r, with even planes
// in the low byte and odd planes in the high byte. For example, 4bpp value 5 at row 2, column 0
// sets 0x80 in words[2] and words[10].
std::vector<uint16_t> encodeTile(int bpp, const std::function<int(int, int)>& value) {
    std::vector<uint16_t> words(4 * bpp, 0);
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x) {
            const int v = value(row, x);
            for (int plane = 0; plane < bpp; ++plane)
                if ((v >> plane) & 1) words[8 * (plane >> 1) + row] |= static_cast<uint16_t>((0x80 >> x) << (8 * (plane & 1)));
        }
    return words;
}

void putTile(KPPU& k, int bpp, int charBaseWord, int tile, const std::function<int(int, int)>& value) {
    const auto words = encodeTile(bpp, value);
    // A tile takes 4 * bpp words, so 4bpp tile 3 starts 48 words past the character base.
    writeVramWords(k, static_cast<uint16_t>(charBaseWord + tile * 4 * bpp), words.data(), int(words.size()));
}

void putMapEntry(KPPU& k, int mapWord, int column, int row, uint16_t entry) {
    // Each 32x32 quadrant is 0x400 words, numbered left to right, then top to bottom. Column 40,
    // row 5 lands in quadrant 1 at word mapWord + 0x400 + 160 + 8.
    const int quadrant = (column >> 5) + 2 * (row >> 5);
    writeVramWords(k, static_cast<uint16_t>(mapWord + quadrant * 0x400 + (row & 31) * 32 + (column & 31)), &entry, 1);
}

void identityPalette(KPPU& k) {
    std::vector<uint16_t> colours(256);
    // Colour n is the number n itself, so a drawn pixel's value is its palette index.
    for (int i = 0; i < 256; ++i) colours[i] = static_cast<uint16_t>(i);
    writeColours(k, 0, colours.data(), 256);
}

void randomMemories(KPPU& k, std::mt19937& rng) {
    std::vector<uint16_t> words(0x8000);
    // Works in 32-word (64-byte) blocks. About one block in four is left all zero, so empty-block
    // handling is exercised. The same seed gives the same contents.
    for (int i = 0; i < 0x8000; i += 32) {
        const bool empty = rng() % 4 == 0;
        for (int j = 0; j < 32; ++j) words[i + j] = empty ? 0 : static_cast<uint16_t>(rng());
    }
    writeVramWords(k, 0, words.data(), 0x8000);
    std::vector<uint16_t> colours(256);
    for (auto& c : colours) c = static_cast<uint16_t>(rng());
    writeColours(k, 0, colours.data(), 256);
}

} // namespace KMRD::test
