/*
 * Implements each pixel loop twice, a scalar reference and an SSE2 form through SIMDe, and each
 * public function picks one by path alone, any value but Vector taking the reference. Pixels are
 * four bytes with red, green and blue in bytes 0 to 2. The vector forms handle whole groups of
 * pixels and pass the remainder to the reference, except redReduction2, whose two forms both stop
 * at a multiple of 8.
 */
#include "emulator/video/flash/TarzicPixels.h"

#include <simde/x86/sse2.h>

#include <algorithm>

namespace zund::tarzic {

namespace {

// sumSq stays exact up to 66051 pixels at 255 in one channel, since each adds 65025 to a 32-bit
// total.
void spanSumsReference(const uint8_t* pixels, int32_t count, uint32_t sum[3], uint32_t sumSq[3]) {
    for (int c = 0; c < 3; ++c) sum[c] = sumSq[c] = 0;
    for (int32_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = pixels[i * 4 + c];
            sum[c] += v;
            sumSq[c] += v * v;
        }
    }
}

// Four pixels per step: bytes widened to 16 bits (squares fit: 255 x 255 < 65536), then to 32.
void spanSumsVector(const uint8_t* pixels, int32_t count, uint32_t sum[3], uint32_t sumSq[3]) {
    const simde__m128i zero = simde_mm_setzero_si128();
    simde__m128i sums = zero;
    simde__m128i squares = zero;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const simde__m128i v = simde_mm_loadu_si128(reinterpret_cast<const simde__m128i*>(pixels + i * 4));
        const simde__m128i low = simde_mm_unpacklo_epi8(v, zero);
        const simde__m128i high = simde_mm_unpackhi_epi8(v, zero);
        // low holds pixels 0 and 1 and high pixels 2 and 3 as 16-bit lanes, so pairSum adds pixels
        // 0+2 and 1+3 channel by channel (at most 510), and widening both halves lands every
        // pixel's channel c in lane c of sums.
        const simde__m128i pairSum = simde_mm_add_epi16(low, high);
        sums = simde_mm_add_epi32(sums, simde_mm_unpacklo_epi16(pairSum, zero));
        sums = simde_mm_add_epi32(sums, simde_mm_unpackhi_epi16(pairSum, zero));
        // 255 x 255 = 65025 fits in the low 16 bits, and the zero unpack widens it as unsigned.
        const simde__m128i lowSq = simde_mm_mullo_epi16(low, low);
        const simde__m128i highSq = simde_mm_mullo_epi16(high, high);
        squares = simde_mm_add_epi32(squares, simde_mm_unpacklo_epi16(lowSq, zero));
        squares = simde_mm_add_epi32(squares, simde_mm_unpackhi_epi16(lowSq, zero));
        squares = simde_mm_add_epi32(squares, simde_mm_unpacklo_epi16(highSq, zero));
        squares = simde_mm_add_epi32(squares, simde_mm_unpackhi_epi16(highSq, zero));
    }
    alignas(16) uint32_t laneSums[4];
    alignas(16) uint32_t laneSquares[4];
    simde_mm_store_si128(reinterpret_cast<simde__m128i*>(laneSums), sums);
    simde_mm_store_si128(reinterpret_cast<simde__m128i*>(laneSquares), squares);
    uint32_t tailSum[3];
    uint32_t tailSq[3];
    // The reference clears its own outputs, so the tail goes to separate arrays and is added
    // afterwards.
    spanSumsReference(pixels + i * 4, count - i, tailSum, tailSq);
    for (int c = 0; c < 3; ++c) {
        // Lane 3 holds the fourth byte and is dropped.
        sum[c] = laneSums[c] + tailSum[c];
        sumSq[c] = laneSquares[c] + tailSq[c];
    }
}

void redReduction2Reference(uint8_t* pixels, int32_t count, uint32_t k) {
    // Example: count 21 gives whole 16, and the last 5 pixels stay unchanged.
    const int32_t whole = count - count % 8;
    for (int32_t i = 0; i < whole; ++i) {
        uint8_t* p = pixels + i * 4;
        const int32_t reduced = int32_t((p[0] * k) >> 8);
        const int32_t t = std::max(reduced - std::max<int32_t>(p[1], p[2]), 0);
        // p[1] + t is at most reduced, which stays below 256 while k is below 256.
        p[1] = uint8_t(p[1] + t);
        p[2] = uint8_t(p[2] + t);
    }
}

// Eight pixels per step in 8-bit lanes: (red x k) >> 8 is the high byte of a 16-bit product, the
// difference saturates at 0, and the sums stay below 256 because t <= reduced - max(green, blue).
void redReduction2Vector(uint8_t* pixels, int32_t count, uint32_t k) {
    const simde__m128i zero = simde_mm_setzero_si128();
    const simde__m128i factor = simde_mm_set1_epi16(int16_t(k));
    const simde__m128i redMask = simde_mm_set1_epi32(0x000000FF);
    const int32_t whole = count - count % 8;
    // Each 32-bit lane is one pixel; four per iteration, over the same whole range as the
    // reference.
    for (int32_t i = 0; i < whole; i += 4) {
        simde__m128i* at = reinterpret_cast<simde__m128i*>(pixels + i * 4);
        const simde__m128i v = simde_mm_loadu_si128(at);
        const simde__m128i red = simde_mm_and_si128(v, redMask);                             // r,0,0,0
        const simde__m128i green = simde_mm_and_si128(simde_mm_srli_epi32(v, 8), redMask);   // g,0,0,0
        const simde__m128i blue = simde_mm_and_si128(simde_mm_srli_epi32(v, 16), redMask);   // b,0,0,0
        // The red lane's upper 16 bits are zero, so mullo gives r x k exactly (at most 255 x 137 =
        // 34935) and the shift leaves (r x k) >> 8. Example r 200, k 137: 27400 >> 8 = 107; with
        // green 60 and blue 90, t = 17, giving green 77 and blue 107.
        const simde__m128i reduced = simde_mm_srli_epi32(simde_mm_mullo_epi16(red, factor), 8);
        // Signed max is exact because every value is at most 255; the unsigned saturating subtract
        // then gives max(reduced - largest, 0).
        const simde__m128i largest = simde_mm_max_epi16(green, blue);
        const simde__m128i t = simde_mm_subs_epu16(reduced, largest);
        // t moves into bytes 1 and 2 of each pixel; the byte-wise add cannot carry into a
        // neighbour because each sum stays below 256.
        const simde__m128i add = simde_mm_or_si128(simde_mm_slli_epi32(t, 8), simde_mm_slli_epi32(t, 16));
        simde_mm_storeu_si128(at, simde_mm_add_epi8(v, add));
    }
    (void)zero;
}

void blendReference(uint8_t* pixels, const uint8_t* previous, const int32_t* factors, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t f = factors[i];
        for (int c = 0; c < 3; ++c) {
            // At most 128 x 255 = 32640, so the 16-bit mask keeps the whole value. Example f 96,
            // current 200, previous 40: 19200 + 1280 = 20480, >> 7 = 160.
            const uint32_t mixed = uint32_t(f * pixels[i * 4 + c] + (128 - f) * previous[i * 4 + c]) & 0xFFFFu;
            pixels[i * 4 + c] = uint8_t(mixed >> 7);
        }
        pixels[i * 4 + 3] = 0;
    }
}

// Two pixels per 16-bit vector, eight per step; a shorter tail goes through the reference.
void blendVector(uint8_t* pixels, const uint8_t* previous, const int32_t* factors, int32_t count) {
    const simde__m128i zero = simde_mm_setzero_si128();
    const simde__m128i full = simde_mm_set1_epi16(128);
    const simde__m128i colourMask = simde_mm_set1_epi32(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (int half = 0; half < 2; ++half) {
            const int32_t j = i + half * 4;
            simde__m128i* at = reinterpret_cast<simde__m128i*>(pixels + j * 4);
            const simde__m128i now = simde_mm_loadu_si128(at);
            const simde__m128i before =
                simde_mm_loadu_si128(reinterpret_cast<const simde__m128i*>(previous + j * 4));
            // unpacklo holds pixels j and j + 1, so fLow repeats factor j in lanes 0-3 and factor
            // j + 1 in lanes 4-7; set_epi16 lists the highest lane first.
            const simde__m128i fLow = simde_mm_set_epi16(
                int16_t(factors[j + 1]), int16_t(factors[j + 1]), int16_t(factors[j + 1]), int16_t(factors[j + 1]),
                int16_t(factors[j]), int16_t(factors[j]), int16_t(factors[j]), int16_t(factors[j]));
            const simde__m128i fHigh = simde_mm_set_epi16(
                int16_t(factors[j + 3]), int16_t(factors[j + 3]), int16_t(factors[j + 3]), int16_t(factors[j + 3]),
                int16_t(factors[j + 2]), int16_t(factors[j + 2]), int16_t(factors[j + 2]), int16_t(factors[j + 2]));
            // Sums stay at most 32640 in 16 bits, and the logical shift treats them as unsigned.
            const simde__m128i low = simde_mm_srli_epi16(
                simde_mm_add_epi16(simde_mm_mullo_epi16(simde_mm_unpacklo_epi8(now, zero), fLow),
                                   simde_mm_mullo_epi16(simde_mm_unpacklo_epi8(before, zero),
                                                        simde_mm_sub_epi16(full, fLow))),
                7);
            const simde__m128i high = simde_mm_srli_epi16(
                simde_mm_add_epi16(simde_mm_mullo_epi16(simde_mm_unpackhi_epi8(now, zero), fHigh),
                                   simde_mm_mullo_epi16(simde_mm_unpackhi_epi8(before, zero),
                                                        simde_mm_sub_epi16(full, fHigh))),
                7);
            // The mask clears byte 3 of every pixel, matching the reference's zero fourth byte.
            simde_mm_storeu_si128(at, simde_mm_and_si128(simde_mm_packus_epi16(low, high), colourMask));
        }
    }
    blendReference(pixels + i * 4, previous + i * 4, factors + i, count - i);
}

// All four bytes are scaled, the fourth included; factor 256 leaves a byte unchanged, and factor
// 384 turns 200 into 76800 >> 8 = 300, capped at 255.
void scaleReference(uint8_t* pixels, const uint32_t* factors, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            pixels[i * 4 + c] = uint8_t(std::min<uint32_t>((pixels[i * 4 + c] * factors[i]) >> 8, 255));
}

// Two pixels per step: the 32-bit products come from the low and high halves of 16 x 16 multiplies,
// and the two packs saturate the shifted products to 255.
void scaleVector(uint8_t* pixels, const uint32_t* factors, int32_t count) {
    const simde__m128i zero = simde_mm_setzero_si128();
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        uint8_t* at = pixels + i * 4;
        const simde__m128i bytes = simde_mm_unpacklo_epi8(simde_mm_loadl_epi64(reinterpret_cast<const simde__m128i*>(at)), zero);
        // Factors are taken as 16-bit values here; mulhi_epu16 treats them as unsigned.
        const int16_t f0 = int16_t(factors[i]);
        const int16_t f1 = int16_t(factors[i + 1]);
        const simde__m128i f = simde_mm_set_epi16(f1, f1, f1, f1, f0, f0, f0, f0);
        const simde__m128i productLow = simde_mm_mullo_epi16(bytes, f);
        const simde__m128i productHigh = simde_mm_mulhi_epu16(bytes, f);
        // Interleaving the low and high halves rebuilds each 32-bit product before the shift.
        const simde__m128i first = simde_mm_srli_epi32(simde_mm_unpacklo_epi16(productLow, productHigh), 8);
        const simde__m128i second = simde_mm_srli_epi32(simde_mm_unpackhi_epi16(productLow, productHigh), 8);
        // The largest shifted product, (255 x 65535) >> 8 = 65279, saturates to 32767 in the
        // signed pack and then to 255, matching the reference's cap.
        const simde__m128i packed = simde_mm_packus_epi16(simde_mm_packs_epi32(first, second), zero);
        simde_mm_storel_epi64(reinterpret_cast<simde__m128i*>(at), packed);
    }
    scaleReference(pixels + i * 4, factors + i, count - i);
}

void offsetsReference(uint8_t* pixels, const int32_t* offsets, int32_t count) {
    // offsets has four entries per pixel, one per byte.
    for (int32_t i = 0; i < count * 4; ++i) pixels[i] = uint8_t(std::clamp(pixels[i] + offsets[i], 0, 255));
}

// Four pixels per step; the 32-bit offsets are packed to 16 bits with saturation first, which keeps
// every sum's clamp to 0..255 unchanged.
void offsetsVector(uint8_t* pixels, const int32_t* offsets, int32_t count) {
    const simde__m128i zero = simde_mm_setzero_si128();
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        simde__m128i* at = reinterpret_cast<simde__m128i*>(pixels + i * 4);
        const simde__m128i v = simde_mm_loadu_si128(at);
        const simde__m128i* o = reinterpret_cast<const simde__m128i*>(offsets + i * 4);
        // Example: byte 10 with offset -40000 packs to -32768, the saturating add gives -32758,
        // and packus writes 0, the same as the reference's clamp.
        const simde__m128i offLow = simde_mm_packs_epi32(simde_mm_loadu_si128(o), simde_mm_loadu_si128(o + 1));
        const simde__m128i offHigh = simde_mm_packs_epi32(simde_mm_loadu_si128(o + 2), simde_mm_loadu_si128(o + 3));
        const simde__m128i low = simde_mm_adds_epi16(simde_mm_unpacklo_epi8(v, zero), offLow);
        const simde__m128i high = simde_mm_adds_epi16(simde_mm_unpackhi_epi8(v, zero), offHigh);
        simde_mm_storeu_si128(at, simde_mm_packus_epi16(low, high));
    }
    offsetsReference(pixels + i * 4, offsets + i * 4, count - i);
}

} // namespace

void spanSums(const uint8_t* pixels, int32_t count, uint32_t sum[3], uint32_t sumSq[3], PixelPath path) {
    if (path == PixelPath::Vector)
        spanSumsVector(pixels, count, sum, sumSq);
    else
        spanSumsReference(pixels, count, sum, sumSq);
}

void redReduction2(uint8_t* pixels, int32_t count, uint32_t k, PixelPath path) {
    if (path == PixelPath::Vector)
        redReduction2Vector(pixels, count, k);
    else
        redReduction2Reference(pixels, count, k);
}

void blendWithPrevious(uint8_t* pixels, const uint8_t* previous, const int32_t* factors, int32_t count,
                       PixelPath path) {
    if (path == PixelPath::Vector)
        blendVector(pixels, previous, factors, count);
    else
        blendReference(pixels, previous, factors, count);
}

void scaleByFactors(uint8_t* pixels, const uint32_t* factors, int32_t count, PixelPath path) {
    if (path == PixelPath::Vector)
        scaleVector(pixels, factors, count);
    else
        scaleReference(pixels, factors, count);
}

void addOffsets(uint8_t* pixels, const int32_t* offsets, int32_t count, PixelPath path) {
    if (path == PixelPath::Vector)
        offsetsVector(pixels, offsets, count);
    else
        offsetsReference(pixels, offsets, count);
}

} // namespace zund::tarzic
