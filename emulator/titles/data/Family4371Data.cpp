// Game data of family 4371, our own placeholders. The image is a frame of colour 3 around bands of
// colours 0-2: pixel (r, c) inside the frame has colour (c / 16 + r / 8) mod 3. The video-RAM
// reference is a run that a test cartridge writes with one add a word: $4A00 + 263 x i.
#include "emulator/titles/families/Family4371.h"

namespace KMRD::titles {

namespace family4371 {

template <size_t N>
constexpr std::array<uint16_t, N> wordRun(uint16_t first, uint16_t step) {
    std::array<uint16_t, N> words{};
    for (size_t i = 0; i < N; ++i) words[i] = uint16_t(first + i * step);
    return words;
}

constexpr std::array<uint8_t, kImageWidth4371 * kImageHeight4371> image() {
    std::array<uint8_t, kImageWidth4371 * kImageHeight4371> pixels{};
    for (int r = 0; r < kImageHeight4371; ++r)
        for (int c = 0; c < kImageWidth4371; ++c) {
            const bool frame = r == 0 || r == kImageHeight4371 - 1 || c == 0 || c == kImageWidth4371 - 1;
            pixels[size_t(r * kImageWidth4371 + c)] = uint8_t(frame ? 3 : (c / 16 + r / 8) % 3);
        }
    return pixels;
}

constexpr std::array<int32_t, 128> cgramReference() {
    std::array<int32_t, 128> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = i % 4 == 3 ? -1 : int32_t((i * 0x0421) & 0x7FFF);
    return colours;
}

}  // namespace family4371

const std::array<uint16_t, 128> family4371RamReference = family4371::wordRun<128>(0x1000, 0x0011);
const std::array<uint16_t, 128> family4371RamReplacement = family4371::wordRun<128>(0x2000, 0x0022);
const std::array<uint16_t, 320> family4371VramReference = family4371::wordRun<320>(0x4A00, 0x0107);
const std::array<uint8_t, kImageWidth4371 * kImageHeight4371> family4371Image = family4371::image();
const std::array<std::array<uint8_t, 16>, 4> family4371PaletteReferences = {{
    {0x00, 0x00, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x7F, 0x10, 0x42, 0x08, 0x21, 0x84, 0x10},
    {0x01, 0x00, 0x02, 0x00, 0x04, 0x00, 0x08, 0x00, 0x10, 0x00, 0x20, 0x00, 0x40, 0x00, 0x80, 0x00},
    {0x4A, 0x29, 0x94, 0x52, 0xDE, 0x7B, 0x1F, 0x7C, 0xE0, 0x7F, 0xFF, 0x03, 0x21, 0x04, 0x42, 0x08},
    {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77, 0x08, 0x08},
}};
const std::array<int32_t, 128> family4371CgramReference = family4371::cgramReference();
const std::array<uint16_t, 128> family4371VramReferenceA = family4371::wordRun<128>(0x3000, 0x0101);
const std::array<uint16_t, 128> family4371VramReferenceB = family4371::wordRun<128>(0x3400, 0x0203);

}  // namespace KMRD::titles
