// The KX1's character conversion: a general DMA to the VRAM data port while a conversion is pending
// turns tiles of a packed-pixel bitmap in BW-RAM into planar tiles, built in two alternating I-RAM
// buffers and written to VRAM.
#include <cstring>

#include "emulator/ppu/Dma.h"

namespace KMRD::dma {

namespace {

constexpr uint32_t kIramMask = 0x7FF;

}  // namespace

void convertCharacters(System& sys, uint32_t count) {
    const KX1& kx1 = sys.kx1;
    const uint32_t depthCode = kx1.charConvControl & 3;
    if (depthCode == 3) return;
    const uint32_t bits = 8u >> depthCode;   // 8, 4 or 2 bits a pixel
    const uint32_t tileSize = 8 * bits;      // 64, 32 or 16 bytes
    const uint32_t width = 1u << ((kx1.charConvControl >> 2) & 7);
    const uint32_t rowBytes = width * bits;  // one pixel row of the bitmap
    const uint32_t pixelMask = (1u << bits) - 1;
    const uint32_t tiles = count / tileSize;

    // Offsets wrap inside BW-RAM and I-RAM, so no bitmap or buffer address reads past either.
    const uint8_t* bwram = sys.cartridgeRam;
    const uint32_t bwramMask = sys.cartridgeRamMask;
    uint8_t* iram = sys.acceleratorIram;
    uint8_t phase = 0;
    for (uint32_t k = 0; k < tiles; ++k) {
        const uint32_t first = (kx1.dmaSource & 0x3FFFF) + (k % width) * bits + (k / width) * 8 * rowBytes;
        uint8_t tile[64] = {};
        for (uint32_t row = 0; row < 8; ++row) {
            for (uint32_t x = 0; x < 8; ++x) {
                const uint32_t bit = x * bits;
                const uint32_t offset = (first + row * rowBytes + bit / 8) & bwramMask;
                const uint32_t pixel = bwram ? (bwram[offset] >> (bit & 7)) & pixelMask : 0;
                for (uint32_t plane = 0; plane < bits; ++plane)
                    if (pixel >> plane & 1)
                        tile[16 * (plane >> 1) + 2 * row + (plane & 1)] |= uint8_t(0x80 >> x);
            }
        }
        if (iram) {
            const uint32_t buffer = kx1.dmaDest + (k & 1) * tileSize;
            for (uint32_t i = 0; i < tileSize; ++i) iram[(buffer + i) & kIramMask] = tile[i];
        }
        KPPU::writeVramBlock(sys.ppu, tile, int(tileSize), 1, phase);
    }
}

}  // namespace KMRD::dma
