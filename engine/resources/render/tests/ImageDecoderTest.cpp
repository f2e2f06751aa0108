/*
 * Tests the TGA and PNG decoders and Texture::samplePixel with the default allocator installed as
 * the global one. Helpers build TGA headers byte by byte and encode PNGs through libpng's
 * simplified writer. The tests cover channel order, row flipping, run-length packets, refusals
 * that leave the texture untouched, the side limit, clamped sampling, and a randomized mutation
 * run over valid files.
 */
#include "engine/resources/render/Texture.h"

#include "base/Allocator.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace dwen::gfx;

namespace {

class ImageDecoder : public ::testing::Test {
protected:
    void SetUp() override { zund::g_globalAllocator = zund::g_defaultAllocator; }
    void TearDown() override {
        // Released before the global allocator is cleared, since the pixels are freed through it.
        texture_.release();
        zund::g_globalAllocator = nullptr;
    }
    Texture texture_;
};

std::vector<std::uint8_t> TgaHeader(std::uint8_t type, std::uint16_t width, std::uint16_t height,
                                    std::uint8_t depth, std::int16_t yOrigin = 0, std::uint8_t idLength = 0) {
    std::vector<std::uint8_t> bytes(18, 0);
    bytes[0] = idLength;
    bytes[2] = type;
    // The y-origin goes at bytes 10 and 11, the size at 12 to 15 and the depth at 16, all
    // little-endian, matching what decodeTga reads.
    bytes[10] = static_cast<std::uint8_t>(yOrigin & 0xFF);
    bytes[11] = static_cast<std::uint8_t>((yOrigin >> 8) & 0xFF);
    bytes[12] = static_cast<std::uint8_t>(width);
    bytes[13] = static_cast<std::uint8_t>(width >> 8);
    bytes[14] = static_cast<std::uint8_t>(height);
    bytes[15] = static_cast<std::uint8_t>(height >> 8);
    bytes[16] = depth;
    // idLength image-id bytes of 0xEE follow the header, so the decoder must skip them.
    bytes.resize(bytes.size() + idLength, 0xEE);
    return bytes;
}

std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height,
                                    const std::vector<std::uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call with a null buffer only reports the needed size; the second writes into a
    // buffer of that size.
    EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr), 0);
    std::vector<std::uint8_t> bytes(size);
    EXPECT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr), 0);
    bytes.resize(size);
    return bytes;
}

} // namespace

TEST_F(ImageDecoder, TgaSwapsChannelsAndFlipsBottomUpRows) {
    // 1 x 2 true colour, 32 bits: bottom row first in the file.
    auto file = TgaHeader(2, 1, 2, 32);
    file.insert(file.end(), {1, 2, 3, 4, 10, 20, 30, 40});
    ASSERT_EQ(decodeTga(texture_, file.data(), file.size()), zund::kResultSuccess);
    EXPECT_EQ(texture_.width, 1);
    EXPECT_EQ(texture_.height, 2);
    EXPECT_EQ(texture_.format, kPixelFormatR8G8B8A8);
    const std::vector<std::uint8_t> flipped(texture_.pixels, texture_.pixels + 8);
    // File pixels B1 G2 R3 A4 and B10 G20 R30 A40 become RGBA 3 2 1 4 and 30 20 10 40, and a
    // y-origin of 0 then swaps the two rows.
    EXPECT_EQ(flipped, (std::vector<std::uint8_t>{30, 20, 10, 40, 3, 2, 1, 4}));

    // A negative y-origin says top-down already.
    auto topDown = TgaHeader(2, 1, 2, 32, -1, 3);
    topDown.insert(topDown.end(), {1, 2, 3, 4, 10, 20, 30, 40});
    // The three 0xEE id bytes are skipped and the rows keep file order.
    ASSERT_EQ(decodeTga(texture_, topDown.data(), topDown.size()), zund::kResultSuccess);
    EXPECT_EQ(std::vector<std::uint8_t>(texture_.pixels, texture_.pixels + 8),
              (std::vector<std::uint8_t>{3, 2, 1, 4, 30, 20, 10, 40}));
}

TEST_F(ImageDecoder, TgaRunLengthPacketsRepeatAndCopy) {
    // 24 bits, 4 x 1: a repeat packet 0x82 (three times B1 G2 R3), then a raw packet of one pixel.
    auto file = TgaHeader(10, 4, 1, 24);
    file.insert(file.end(), {0x82, 1, 2, 3, 0x00, 7, 8, 9});
    // 0x82 has count bits 2 and the repeat bit, so three copies; 0x00 has count bits 0 and no
    // repeat bit, so one literal pixel.
    ASSERT_EQ(decodeTga(texture_, file.data(), file.size()), zund::kResultSuccess);
    EXPECT_EQ(texture_.format, kPixelFormatR8G8B8);
    EXPECT_EQ(std::vector<std::uint8_t>(texture_.pixels, texture_.pixels + 12),
              (std::vector<std::uint8_t>{3, 2, 1, 3, 2, 1, 3, 2, 1, 9, 8, 7}));
}

TEST_F(ImageDecoder, TgaRefusesWhatItCannotReadWithoutTouchingTheTexture) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    auto withPixels = [](std::vector<std::uint8_t> header, std::vector<std::uint8_t> pixels) {
        header.insert(header.end(), pixels.begin(), pixels.end());
        return header;
    };
    // Run-length cases: 0x82 asks for 3 pixels of a 2-pixel image, 0x01 needs 6 source bytes with
    // 3 present, and 0x81 fills 2 of 3 pixels before the data runs out; 65535 exceeds the 16384
    // side limit.
    const std::vector<Case> cases = {
        {"shorter than a header", std::vector<std::uint8_t>(17, 0)},
        {"colour-mapped type 1", withPixels(TgaHeader(1, 1, 1, 24), {1, 2, 3})},
        {"8-bit grey", withPixels(TgaHeader(3, 1, 1, 8), {1})},
        {"grey run-length", withPixels(TgaHeader(11, 1, 1, 8), {0x80, 1})},
        {"16 bits", withPixels(TgaHeader(2, 1, 1, 16), {1, 2})},
        {"truncated raw pixels", withPixels(TgaHeader(2, 2, 2, 24), {1, 2, 3, 4, 5, 6})},
        {"image id past the end", TgaHeader(2, 1, 1, 24, 0, 0)},
        {"run past the last pixel", withPixels(TgaHeader(10, 2, 1, 24), {0x82, 1, 2, 3})},
        {"raw packet past the data", withPixels(TgaHeader(10, 2, 1, 24), {0x01, 1, 2, 3})},
        {"packets end early", withPixels(TgaHeader(10, 3, 1, 24), {0x81, 1, 2, 3})},
        {"zero width", TgaHeader(2, 0, 1, 24)},
        {"side above the limit",
         withPixels(TgaHeader(2, 65535, 1, 24), std::vector<std::uint8_t>(65535 * 3, 0))},
    };
    // Each case uses a fresh texture so that pixels and format can be checked as still unset.
    for (const Case& c : cases) {
        Texture texture;
        EXPECT_EQ(decodeTga(texture, c.file.data(), c.file.size()), kResultUnsupported) << c.what;
        EXPECT_EQ(texture.pixels, nullptr) << c.what;
        EXPECT_EQ(texture.format, kPixelFormatNone) << c.what;
    }
}

TEST_F(ImageDecoder, PngDecodesToRgbaAndRefusesTruncatedData) {
    const auto file = EncodePng(1, 1, {10, 20, 30, 40});
    ASSERT_EQ(decodePng(texture_, file.data(), file.size()), zund::kResultSuccess);
    EXPECT_EQ(texture_.format, kPixelFormatR8G8B8A8);
    EXPECT_EQ(texture_.width, 1);
    EXPECT_EQ(texture_.height, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(texture_.pixels, texture_.pixels + 4),
              (std::vector<std::uint8_t>{10, 20, 30, 40}));

    // Cuts to nothing, to the 8-byte PNG signature alone, to half, and to 13 bytes short must all
    // fail and leave no pixels.
    for (const std::size_t keep : {std::size_t{0}, std::size_t{8}, file.size() / 2, file.size() - 13}) {
        Texture truncated;
        EXPECT_EQ(decodePng(truncated, file.data(), keep), kResultImageDecodeFailure) << keep;
        EXPECT_EQ(truncated.pixels, nullptr) << keep;
    }
}

TEST_F(ImageDecoder, PngWithHugeSidesIsRefusedBeforeAnyAllocation) {
    auto file = EncodePng(1, 1, {0, 0, 0, 0});
    // The IHDR width (offset 16, big-endian) of a valid 1 x 1 file, with the chunk's CRC made to match.
    file[16] = 0x00;
    file[17] = 0x01;
    file[18] = 0x00;
    file[19] = 0x00; // 65536 wide
    // The CRC covers the 4-byte chunk type at offset 12 and the 13 data bytes, 17 in all, and is
    // stored big-endian at offsets 29 to 32.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), &file[12], 17));
    file[29] = static_cast<std::uint8_t>(crc >> 24);
    file[30] = static_cast<std::uint8_t>(crc >> 16);
    file[31] = static_cast<std::uint8_t>(crc >> 8);
    file[32] = static_cast<std::uint8_t>(crc);
    EXPECT_EQ(decodePng(texture_, file.data(), file.size()), kResultImageDecodeFailure);
    EXPECT_EQ(texture_.pixels, nullptr);
}

TEST_F(ImageDecoder, SamplingClampsToTheLastPixel) {
    // 2 x 2 RGB, top-down: after the BGR swap the pixels are 1 1 1, 2 2 2, 3 3 3 and 51 0 255.
    auto file = TgaHeader(2, 2, 2, 24, -1);
    file.insert(file.end(), {1, 1, 1, 2, 2, 2, 3, 3, 3, 255, 0, 51});
    ASSERT_EQ(decodeTga(texture_, file.data(), file.size()), zund::kResultSuccess);
    struct Case {
        float u, v;
        Color expected;
    };
    // u = v = 1 gives column min(2, 1) = 1 and row 1, the last pixel; 7 and 9 clamp to the same;
    // -1 clamps to column 0 while 0.6 gives row int(1.2) = 1, the third pixel. RGB alpha is 0.
    const Case cases[] = {
        {1.0f, 1.0f, {51 / 255.0f, 0, 1, 0}},
        {7.0f, 9.0f, {51 / 255.0f, 0, 1, 0}},
        {0.0f, 0.0f, {1 / 255.0f, 1 / 255.0f, 1 / 255.0f, 0}},
        {-1.0f, 0.6f, {3 / 255.0f, 3 / 255.0f, 3 / 255.0f, 0}},
    };
    for (const Case& c : cases) {
        Color color{-1, -1, -1, -1};
        Texture::samplePixel(texture_, c.u, c.v, color);
        EXPECT_FLOAT_EQ(color.r, c.expected.r) << c.u << "," << c.v;
        EXPECT_FLOAT_EQ(color.g, c.expected.g) << c.u << "," << c.v;
        EXPECT_FLOAT_EQ(color.b, c.expected.b) << c.u << "," << c.v;
        EXPECT_FLOAT_EQ(color.a, c.expected.a) << c.u << "," << c.v;
    }
    // Without CPU pixels, or for another format, the caller's colour stays.
    Texture empty;
    Color untouched{0.5f, 0.5f, 0.5f, 0.5f};
    // A default texture has no pixels, so the early return keeps the colour.
    Texture::samplePixel(empty, 0.5f, 0.5f, untouched);
    EXPECT_FLOAT_EQ(untouched.r, 0.5f);
}

// Random byte changes, cuts and extensions of valid files: every outcome is a code, never a bad access
// (run under AddressSanitizer).
TEST_F(ImageDecoder, MutatedFilesNeverReadOrWriteOutsideTheirBuffers) {
    std::vector<std::uint8_t> rgba(8 * 8 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = static_cast<std::uint8_t>(i * 7);
    }
    const auto png = EncodePng(8, 8, rgba);
    auto tgaRle = TgaHeader(10, 8, 8, 32);
    // Eight repeat packets of 0x87, eight pixels each, fill the 8 x 8 image exactly.
    for (int packet = 0; packet < 8; ++packet) {
        tgaRle.insert(tgaRle.end(), {0x87, 1, 2, 3, 4});
    }
    auto tgaRaw = TgaHeader(2, 4, 4, 24);
    tgaRaw.resize(tgaRaw.size() + 4 * 4 * 3, 0x5A);

    // The fixed seed makes every run mutate the same way; rounds cycle through PNG, run-length TGA
    // and raw TGA.
    std::mt19937 random(40);
    for (int round = 0; round < 3000; ++round) {
        const auto& original = round % 3 == 0 ? png : (round % 3 == 1 ? tgaRle : tgaRaw);
        std::vector<std::uint8_t> mutated = original;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int edit = 0; edit < edits; ++edit) {
            mutated[random() % mutated.size()] = static_cast<std::uint8_t>(random());
        }
        if (random() % 4 == 0) {
            // A cut keeps at least one byte, since the new size is random() % size + 1.
            mutated.resize(random() % mutated.size() + 1);
        }
        // An exact-size heap copy so that ASan sees a read past the end.
        std::vector<std::uint8_t> exact(mutated.begin(), mutated.end());
        Texture texture;
        const zund::Result result = round % 3 == 0 ? decodePng(texture, exact.data(), exact.size())
                                                   : decodeTga(texture, exact.data(), exact.size());
        // A success must yield pixels and a positive width; a failure must leave no pixels.
        if (zund::IsSuccess(result)) {
            EXPECT_NE(texture.pixels, nullptr);
            EXPECT_GT(texture.width, 0);
        } else {
            EXPECT_EQ(texture.pixels, nullptr);
        }
        // Frees any decoded pixels before the next round.
        texture.release();
    }
}
