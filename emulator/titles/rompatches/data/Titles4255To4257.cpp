// Titles 4255, 4256 and 4257 (RomPatches_Plumbolo). 4256's game data lies elsewhere in its image;
// 4257 shares 4255's places but lacks the bytes of the 4255/4256-only rows. The colour words, the
// intro animation, the fixed game data and the verified block are placeholders of ours, and so are
// the places the fixed rows below do not name.
#include <array>

#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rowsPlumbolo {

struct Places {
    uint32_t palette;         // 14 colour words
    uint32_t secondPalette;   // 2 colour words
    uint32_t blueWords[4];    // 0x041F words
    uint32_t lifeCount;       // the byte 2, 4255 and 4256 only
    uint32_t introAnimation;  // skarnel_intro_anim_data
    uint32_t lastByte;        // 0xA6
    uint32_t nopRuns[6];
    uint32_t fixedData;
    uint32_t verifiedBlock;
};

constexpr uint32_t kPalette = 0xD5C20;
constexpr uint32_t kSecondPalette = 0xD7A00;

constexpr Places k4255 = {
    kPalette, kSecondPalette, {0x30EB3C, 0x30EB60, 0x30F036, 0x30F05A}, 0x38B03, 0x3E483, 0x9A936,
    {0x1C212, 0x1C3A7, 0x1D0E4, 0x4A611, 0x4A7C2, 0x7B04D}, 0xC4100, 0xC4300};
constexpr Places k4256 = {
    kPalette + 81, kSecondPalette + 9511, {0x30F2E9, 0x30F30D, 0x30F7E3, 0x30F807}, 0x38307, 0x3E341, 0x9A862,
    {0x1C1C0, 0x1C355, 0x1D092, 0x4A5BF, 0x4A770, 0x7AFFB}, 0xC40AE, 0xC42AE};

// The same colour words in every title, each replacement differing from the word it replaces.
constexpr auto kColourBytes = placeholderPair<32>(4255);
constexpr uint16_t colourWord(const uint8_t* bytes, size_t index) {
    return uint16_t(bytes[2 * index] | (bytes[2 * index + 1] & 0x7F) << 8);
}
constexpr std::array<PatchOperation, 16> paletteRows(const Places& places) {
    std::array<PatchOperation, 16> rows{};
    for (size_t i = 0; i < 16; ++i) {
        const uint32_t at = i < 14 ? places.palette + 2 * uint32_t(i) : places.secondPalette + 2 * uint32_t(i - 14);
        rows[i] = patchValue16(at, colourWord(kColourBytes.expected, i), colourWord(kColourBytes.replacement, i));
    }
    return rows;
}

constexpr std::array<PatchOperation, 4> blueWordRows(const Places& places) {
    std::array<PatchOperation, 4> rows{};
    for (size_t i = 0; i < 4; ++i) rows[i] = patchValue16(places.blueWords[i], 0x041F, 0x001B);
    return rows;
}

// The colour table at 0x13E5D6: seven bytes, 5 or 10 apart.
constexpr Scatter<7> kColourTable = {
    {0, 5, 10, 20, 30, 35, 40},
    {0x3F, 0x5F, 0x9F, 0xEE, 0x3F, 0x40, 0x80},
    {0x22, 0x42, 0x82, 0xCC, 0x22, 0x42, 0x82},
};
constexpr std::array<PatchOperation, 4> firstTwoTitlesRows(const Places& places) {
    return {patchValue8(0x15101C, 0xA4, 0x00), patchValue8(0x1510C5, 0x20, 0x00), scattered(0x13E5D6, kColourTable),
            patchValue8(places.lifeCount, 2, 0)};
}

constexpr auto kIntroAnimation = placeholderPair<18>(0x3E483);
constexpr std::array<PatchOperation, 6> everyTitleRows(const Places& places) {
    return {patchValue8(0x2901, 0x99, 0x00),         patchValue8(0x119F7A, 0xA4, 0x00),
            patchValue8(0xF6378, 0xA9, 0x00),        block(places.introAnimation, kIntroAnimation),
            patchValue8(0x9124, 0xEB, 0x00),         patchValue8(places.lastByte, 0xA6, 0x00)};
}

// The other set: six runs of NOPs, about 100 bytes of fixed game data written unverified (175 in
// 4255's and 4257's data where 4256 holds 165) and a verified block.
constexpr uint8_t kNops[] = {0xEA, 0xEA, 0xEA, 0xEA};
constexpr std::array<PatchOperation, 6> nopRows(const Places& places) {
    std::array<PatchOperation, 6> rows{};
    for (size_t i = 0; i < 6; ++i) rows[i] = writeUnverified(places.nopRuns[i], kNops);
    return rows;
}

constexpr size_t kDifferingBytes[] = {7, 23, 41, 58, 76, 93};
constexpr Bytes<100> fixedData(uint8_t differing) {
    Bytes<100> data = placeholderBytes<100>(0xC4100);
    for (size_t at : kDifferingBytes) data.bytes[at] = differing;
    return data;
}
constexpr Bytes<100> kFixedData = fixedData(175);
constexpr Bytes<100> kFixedData4256 = fixedData(165);
constexpr auto kVerifiedBlock = placeholderPair<15>(0xC4300);

constexpr auto kNops4255 = nopRows(k4255);
constexpr auto kNops4256 = nopRows(k4256);
constexpr PatchOperation kData4255[] = {unverified(k4255.fixedData, kFixedData),
                                        block(k4255.verifiedBlock, kVerifiedBlock)};
constexpr PatchOperation kData4256[] = {unverified(k4256.fixedData, kFixedData4256),
                                        block(k4256.verifiedBlock, kVerifiedBlock)};
constexpr auto kPalette4255 = paletteRows(k4255);
constexpr auto kPalette4256 = paletteRows(k4256);
constexpr auto kBlue4255 = blueWordRows(k4255);
constexpr auto kBlue4256 = blueWordRows(k4256);
constexpr auto kFirstTwo4255 = firstTwoTitlesRows(k4255);
constexpr auto kFirstTwo4256 = firstTwoTitlesRows(k4256);
constexpr auto kEvery4255 = everyTitleRows(k4255);
constexpr auto kEvery4256 = everyTitleRows(k4256);

constexpr PatchStep kSteps4255[] = {{kOtherSet, kNops4255},    {kOtherSet, kData4255},     {kTarzicSet, kPalette4255},
                                    {kTarzicSet, kBlue4255},   {kTarzicSet, kFirstTwo4255}, {kTarzicSet, kEvery4255}};
constexpr PatchStep kSteps4256[] = {{kOtherSet, kNops4256},    {kOtherSet, kData4256},     {kTarzicSet, kPalette4256},
                                    {kTarzicSet, kBlue4256},   {kTarzicSet, kFirstTwo4256}, {kTarzicSet, kEvery4256}};
constexpr PatchStep kSteps4257[] = {{kOtherSet, kNops4255},  {kOtherSet, kData4255}, {kTarzicSet, kPalette4255},
                                    {kTarzicSet, kBlue4255}, {kTarzicSet, kEvery4255}};

constexpr TitlePatches kTitles[] = {{4255, kSteps4255}, {4256, kSteps4256}, {4257, kSteps4257}};

}  // namespace rowsPlumbolo

std::span<const TitlePatches> titles4255To4257() {
    return rowsPlumbolo::kTitles;
}

}  // namespace KMRD::titledata
