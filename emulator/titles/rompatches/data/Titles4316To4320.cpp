// Titles 4316-4320. 4316 and 4317 patch two 3-byte blocks for the flash filters only, then what 4318
// patches: after a signature just before each place, eight colour words, the byte 3, the word 3375
// and the byte 0x9B written (the last at a place of 4317's own). 4319 and 4320 share a 5-byte block.
// Placeholder bytes and signature places of ours.
#include <array>

#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4316To4320 {

constexpr auto kColourSignature = placeholderBytes<16>(0x2DE532);
constexpr auto kByteSignature = placeholderBytes<4>(0xA0F61);
constexpr auto kWordSignature = placeholderBytes<4>(0x512DC);
constexpr auto kLastSignature = placeholderBytes<4>(4318);
constexpr auto kColours = placeholderColours<8>(0x2DE542);
constexpr uint8_t kThree[] = {3};
constexpr uint8_t kWord3375[] = {0x2F, 0x0D};
constexpr uint8_t kLastByte[] = {0x9B};

constexpr std::array<PatchOperation, 8> rowsOf4318(uint32_t lastByteAt) {
    return {signature(0x2DE532, kColourSignature), signature(0xA0F61, kByteSignature),
            signature(0x512DC, kWordSignature),    signature(lastByteAt - 4, kLastSignature),
            unverified(0x2DE542, kColours),        writeUnverified(0xA0F65, kThree),
            writeUnverified(0x512E0, kWord3375),   writeUnverified(lastByteAt, kLastByte)};
}

constexpr auto k4318 = rowsOf4318(0x2EA6F1);
constexpr auto k4317 = rowsOf4318(0x2EA6E8);

constexpr auto kTriple = placeholderPair<3>(4316);
constexpr auto kTripleFar = placeholderPair<3>(0x1019FB);
constexpr PatchOperation kFlash4316[] = {block(0x2B1B1, kTriple), block(0x1019FB, kTripleFar)};
constexpr PatchOperation kFlash4317[] = {block(0x2B151, kTriple), block(0x1019FB, kTripleFar)};

constexpr auto kFive = placeholderPair<5>(0x12B999);
constexpr auto kFour = placeholderPair<4>(4319);
constexpr PatchOperation k4319[] = {block(0x12B999, kFive), block(0x12EC33, kFour)};
constexpr PatchOperation k4320[] = {block(0x12B999, kFive), block(0x12EC47, kFour)};

constexpr PatchStep kSteps4316[] = {{kTarzicSet, kFlash4316}, {kOtherSet, k4318}};
constexpr PatchStep kSteps4317[] = {{kTarzicSet, kFlash4317}, {kOtherSet, k4317}};
constexpr PatchStep kSteps4318[] = {{kOtherSet, k4318}};
constexpr PatchStep kSteps4319[] = {{kOtherSet, k4319}};
constexpr PatchStep kSteps4320[] = {{kOtherSet, k4320}};

constexpr TitlePatches kTitles[] = {
    {4316, kSteps4316}, {4317, kSteps4317}, {4318, kSteps4318}, {4319, kSteps4319}, {4320, kSteps4320}};

}  // namespace rows4316To4320

std::span<const TitlePatches> titles4316To4320() {
    return rows4316To4320::kTitles;
}

}  // namespace KMRD::titledata
