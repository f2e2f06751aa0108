// Titles 4667 and 4674 (RomPatches_Zephyrun) and 4668 and 4677 (RomPatches_Zephyrun2): their rows, with
// the code steps of their classes (Zephyrun.cpp) in between. The game tables (laser colours, spinner,
// credit fades, the 12-byte record and the palette) are placeholder bytes of ours.
#include <array>

#include "emulator/titles/rompatches/RomPatches.h"

namespace KMRD {

// 13 colour words of the laser shots, and the softer ones the filters need.
const uint8_t RomPatches_Zephyrun_1or2::aTRVB_bullet_a1[kLaserColourBytes] = {
    0x1F, 0x00, 0x3F, 0x02, 0x7F, 0x03, 0xFF, 0x03, 0xFF, 0x7F, 0xE0, 0x7F, 0x1F, 0x7C,
    0x00, 0x7C, 0x1F, 0x00, 0x3F, 0x02, 0x7F, 0x03, 0xFF, 0x03, 0xFF, 0x7F};
const uint8_t RomPatches_Zephyrun_1or2::aTRVB_bullet_a1_patch[kLaserColourBytes] = {
    0x0F, 0x00, 0x2F, 0x01, 0x6F, 0x01, 0xEF, 0x01, 0xEF, 0x3D, 0xE0, 0x3D, 0x0F, 0x3C,
    0x00, 0x3C, 0x0F, 0x00, 0x2F, 0x01, 0x6F, 0x01, 0xEF, 0x01, 0xEF, 0x3D};

// The colours the game decompresses into cartridge RAM, and the ones that replace them.
const uint8_t RomPatches_Zephyrun2::velmoor_palette[kPaletteBytes] = {
    0x00, 0x00, 0xFF, 0x7F, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x03, 0x1F, 0x7C, 0xE0, 0x7F,
    0x10, 0x42, 0x18, 0x63, 0x0F, 0x00, 0xE0, 0x01, 0x00, 0x3C, 0xEF, 0x01, 0x0F, 0x3C, 0xE0, 0x3D};
const uint8_t RomPatches_Zephyrun2::velmoorPaletteReplacement[kPaletteBytes] = {
    0x21, 0x04, 0x10, 0x42, 0x0F, 0x04, 0xE1, 0x05, 0x01, 0x3C, 0xEF, 0x05, 0x0F, 0x3C, 0xE1, 0x3D,
    0x08, 0x21, 0x0C, 0x31, 0x07, 0x04, 0xE1, 0x04, 0x01, 0x1C, 0xE7, 0x04, 0x07, 0x1C, 0xE1, 0x1D};

namespace titledata {

namespace {

// ---------------------------------------------------------------- titles 4667 and 4674

constexpr uint8_t kBreak[] = {0x00};
constexpr uint8_t kTwo[] = {2};
constexpr uint8_t kNine[] = {9};
constexpr uint8_t kFill[] = {0xCC};

constexpr PatchOperation kEndGameBreaks[] = {writeUnverified(0x3D226, kBreak), writeUnverified(0x39FD5, kBreak),
                                            writeUnverified(0xFDBBC, kBreak)};

constexpr uint32_t kFillCount = 40;  // even offsets 0x1800C to 0x1805A
constexpr auto kZephyrunFlashRows = [] {
    std::array<PatchOperation, 2 + kFillCount + 10> rows{};
    size_t n = 0;
    rows[n++] = writeUnverified(0x17F60, kTwo);
    rows[n++] = writeUnverified(0x17E1E, kNine);
    for (uint32_t i = 0; i < kFillCount; ++i) rows[n++] = writeUnverified(0x1800C + 2 * i, kFill);
    rows[n++] = patchValue8(0x1E6BA, 0xE6, 0x00);
    rows[n++] = patchValue8(0x1E6C3, 0xC6, 0x00);
    rows[n++] = patchValue8(0x1E6CC, 0xE6, 0x00);
    rows[n++] = patchValue8(0x1E6D5, 0xC6, 0x00);
    rows[n++] = patchValue16(0x1E6E9, 0x0096, 0x015E);
    rows[n++] = verifyValue16(0x1E705, 1000);
    rows[n++] = verifyValue16(0x107E2, 0x0129);
    rows[n++] = patchValue16(0x107F2, 0x1FC9, 0x0AC9);
    rows[n++] = patchValue16(0x107F9, 0x1FA9, 0x0AA9);
    rows[n++] = RomPatches_Zephyrun_1or2::RomOverwriteLaserColors(0x187F5);
    return rows;
}();

// The call-out is set before the breaks that reach it are written.
constexpr PatchStep kZephyrunSteps[] = {
    {kOtherSet, {}, RomPatches_Zephyrun::SetEndGameCallOut},
    {kOtherSet, kEndGameBreaks},
    {kTarzicSet, kZephyrunFlashRows},
};

// ---------------------------------------------------------------- titles 4668 and 4677

constexpr uint8_t aTRVB_init_credit_fade[] = {0xA9, 0x0F, 0x85, 0x3A, 0xA9, 0x01, 0x85};
constexpr uint8_t aTRVB_init_credit_fade_patch[] = {0xA9, 0x0F, 0x85, 0x3A, 0xA9, 0x00, 0xEA};
constexpr uint8_t aTRVB_use_credit_fade[] = {0xA5, 0x3A, 0x38, 0xE5, 0x3B, 0x8D, 0x00, 0x21};
constexpr uint8_t aTRVB_use_credit_fade_patch[] = {0xA5, 0x3A, 0xEA, 0xEA, 0xEA, 0x8D, 0x00, 0x21};

constexpr PatchOperation kCreditFades[] = {patchBlock(0x10126, aTRVB_init_credit_fade, aTRVB_init_credit_fade_patch),
                                           patchBlock(0x10176, aTRVB_use_credit_fade, aTRVB_use_credit_fade_patch)};

constexpr PatchOperation kLaserColours[] = {RomPatches_Zephyrun_1or2::RomOverwriteLaserColors(0x85C5)};

constexpr uint8_t aTRVB_spinner_anim[] = {0x06, 0x07, 0x08};
constexpr uint8_t aTRVB_spinner_patch[] = {0x06, 0x06, 0x06};

// The new table the game reads in place of the one at 0x8698: a count byte, then eight words each of
// four values.
constexpr uint32_t kNewTable = 0x87D5;
constexpr uint16_t kOldTable = 0x8698;
constexpr std::array<uint8_t, 65> kNewTableExpected{};
constexpr auto kNewTableBytes = [] {
    std::array<uint8_t, 65> bytes{};
    bytes[0] = 0x20;
    for (uint32_t i = 0; i < 32; ++i) {
        const uint16_t word = uint16_t(0x40A3 + i / 8);
        bytes[1 + 2 * i] = uint8_t(word);
        bytes[2 + 2 * i] = uint8_t(word >> 8);
    }
    return bytes;
}();

constexpr uint8_t kRecord[] = {0x04, 0x10, 0x2A, 0x00, 0x80, 0x01, 0x20, 0x00, 0x40, 0x00, 0x01, 0x00};
constexpr uint8_t kRecordPatch[] = {0x04, 0x10, 0x17, 0x00, 0x80, 0x01, 0x20, 0x00, 0x40, 0x00, 0x01, 0x00};

constexpr PatchOperation kZephyrun2FlashRows[] = {
    patchBlock(0x4D70E, aTRVB_spinner_anim, aTRVB_spinner_patch),
    {PatchKind::Block, kNewTable, uint32_t(kNewTableBytes.size()), kNewTableExpected.data(), kNewTableBytes.data()},
    patchValue16(0x82B4, kOldTable, kNewTable),
    patchValue16(0x82BA, kOldTable, kNewTable),
    patchValue16(0x83BE, kOldTable, kNewTable),
    patchValue16(0x83C4, kOldTable, kNewTable),
    patchValue16(0x86B1, kOldTable, kNewTable),
    patchBlock(0x7F820, kRecord, kRecordPatch),
    patchValue8(0x65AC7, ',', ' '),
    patchValue8(0x65AD3, ',', ' '),
    patchValue8(0x6571F, ',', ' '),
    patchValue8(0x65734, ',', ' '),
    patchValue8(0x65BCD, ',', ' '),
    patchValue8(0x65BD6, ',', ' '),
    patchValue8(0x62975, '+', '='),
    patchValue8(0x6A5FA, '-', '8'),
    patchValue8(0x6A686, '-', '8'),
    patchValue8(0x6A6C8, '-', '8'),
    patchValue8(0x6A6DC, '-', '8'),
    patchValue8(0x8760E, '+', 'A'),
    patchValue8(0x8761A, '+', 'A'),
    patchValue8(0x87626, '+', 'A'),
    patchValue8(0x87632, '+', 'A'),
    patchValue8(0x1D713, 0xC2, 0x00),  // REP at $03:D713 becomes the palette call-out's BRK
};

// Fixture images get empty triplet records: the end marker alone.
constexpr uint8_t kTripletEnd[] = {0x0C};
constexpr PatchOperation kEmptyTriplets[] = {requireSignature(0x85886, kTripletEnd)};

constexpr PatchStep kZephyrun2Steps[] = {
    {kOtherSet, kCreditFades},
    {kTarzicSet, kLaserColours, RomPatches_Zephyrun2::RewriteTriplets, kEmptyTriplets},
    {kTarzicSet, kZephyrun2FlashRows, RomPatches_Zephyrun2::SetPaletteCallOut},
};

constexpr TitlePatches kTitles[] = {
    {4667, kZephyrunSteps},
    {4668, kZephyrun2Steps},
    {4674, kZephyrunSteps},
    {4677, kZephyrun2Steps},
};

}  // namespace

std::span<const TitlePatches> zephyrunTitles() {
    return kTitles;
}

}  // namespace titledata

}  // namespace KMRD
