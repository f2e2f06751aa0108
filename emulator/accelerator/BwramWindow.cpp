// The accelerator's views of BW-RAM beside the linear one: the 8 KiB windows at $6000-$7FFF (the
// main CPU's and the accelerator's) and the bitmap view, whose 2-bit or 4-bit pixels are packed into
// BW-RAM bytes lowest pixel in the lowest bits. Window blocks and pixel bytes wrap to the BW-RAM size,
// so no register value reaches past it.

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

constexpr uint8_t kBitmapView = 0x80;      // kx1WindowMap: the window shows the bitmap view
constexpr uint8_t kTwoBitPixels = 0x80;    // bitmapFormat
constexpr uint16_t kWindowOffsetMask = 0x1FFF;
constexpr uint16_t kTrackedWindowStart = 0x7F00;

// Only these titles keep their saves in BW-RAM written by the accelerator; their battery file covers
// $7F00-$7FFE, so their accelerator writes are reported to the write tracker.
bool tracksAcceleratorWrites() {
    const uint16_t title = System::s_load.titleNumber;
    return title == 4255 || title == 4256;
}

// Pixel p of the bitmap view: its byte (wrapped to BW-RAM), the field's shift and width mask.
struct Pixel {
    uint32_t byte;
    uint32_t shift;
    uint8_t mask;
};

Pixel locatePixel(const KX1& kx1, uint32_t p) {
    if (kx1.bitmapFormat & kTwoBitPixels) return {(p >> 2) & kx1.bwramMask, (p & 3) * 2, 0x3};
    return {(p >> 1) & kx1.bwramMask, (p & 1) * 4, 0xF};
}

uint8_t readPixel(const KX1& kx1, uint32_t p) {
    const Pixel pixel = locatePixel(kx1, p);
    return uint8_t((kx1.bwram[pixel.byte] >> pixel.shift) & pixel.mask);
}

void writePixel(KX1& kx1, uint32_t p, uint8_t value) {
    const Pixel pixel = locatePixel(kx1, p);
    uint8_t& byte = kx1.bwram[pixel.byte];
    byte = uint8_t((byte & ~(pixel.mask << pixel.shift)) | (value & pixel.mask) << pixel.shift);
}

uint32_t windowPixel(const KX1& kx1, uint16_t address) {
    return (uint32_t(kx1.kx1WindowMap & 0x7F) << 13) + (address & kWindowOffsetMask);
}

}  // namespace

uint8_t KX1::readBwramWindow(uint16_t address) {
    if (kx1WindowMap & kBitmapView) return readPixel(*this, windowPixel(*this, address));
    return kx1Window[address & kWindowOffsetMask];
}

// Reads see all sixteen banks of pixels; writes only the first four (banks $64-$6F write the pixels
// of $60-$63).
uint8_t KX1::readBitmap(uint8_t bank, uint16_t address) {
    return readPixel(*this, (uint32_t(bank & 0xF) << 16) + address);
}

void KX1::writeBwramWindow(uint16_t address, uint8_t value) {
    if (kx1WindowMap & kBitmapView)
        writePixel(*this, windowPixel(*this, address), value);
    else
        kx1Window[address & kWindowOffsetMask] = value;
    if (address >= kTrackedWindowStart && tracksAcceleratorWrites()) system->markSramWritten(0, address, 1);
}

void KX1::writeBitmap(uint8_t bank, uint16_t address, uint8_t value) {
    writePixel(*this, (uint32_t(bank & 3) << 16) + address, value);
    if (tracksAcceleratorWrites()) system->markSramWritten(0, address, 1);
}

void KX1::setCpuWindowMap(uint8_t value) {
    cpuWindowMap = value;
    cpuWindow = windowBlock(value & 0x1F);
}

// With the bitmap view selected the byte view keeps its last block.
void KX1::setKx1WindowMap(uint8_t value) {
    kx1WindowMap = value;
    if (!(value & kBitmapView)) kx1Window = windowBlock(value);
}

}  // namespace KMRD
