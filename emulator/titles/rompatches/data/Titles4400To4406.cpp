// Titles 4400-4406: blocks (4400-4402 share a 22-byte block's expected bytes, each with a replacement of
// its own), a scattered run (4403, 4404) and nineteen short blocks (4406). Placeholder bytes and block
// lengths of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4400To4406 {

// One 4-byte pair, used by 4400, 4401 and 4402 at their own places: 0x4318, 0x43D5 and 0x427A.
constexpr auto kFour = placeholderPair<4>(4400);
// The expected 22 bytes at 0x7F40 are common to 4400-4402; only the replacement bytes below differ
// per title.
constexpr auto kCode = placeholderBytes<22>(0x7F40);
constexpr auto kCode4400 = placeholderBytes<22>(44001);
constexpr auto kCode4401 = placeholderBytes<22>(44011);
constexpr auto kCode4402 = placeholderBytes<22>(44021);
// patchBlock is handed the .bytes arrays of two Bytes<22> values, where block takes a single pair.
constexpr PatchOperation k4400[] = {block(0x4318, kFour), patchBlock(0x7F40, kCode.bytes, kCode4400.bytes)};
constexpr PatchOperation k4401[] = {block(0x43D5, kFour), patchBlock(0x7F40, kCode.bytes, kCode4401.bytes)};
constexpr PatchOperation k4402[] = {block(0x427A, kFour), patchBlock(0x7F40, kCode.bytes, kCode4402.bytes)};

// 14 bytes, every 6th.
constexpr auto kScatter = placeholderScatter<14>(4403, 6);
// 4403 and 4404 share one scattered pattern, starting 12 bytes (two strides of 6) apart: 0x911DB -
// 0x911CF = 0xC.
constexpr PatchOperation k4403[] = {scattered(0x911CF, kScatter)};
constexpr PatchOperation k4404[] = {scattered(0x911DB, kScatter)};

constexpr auto kFive = placeholderPair<5>(0x12C310);
constexpr auto kFourB = placeholderPair<4>(0x12F590);
// Title 4405 has a 5-byte block and a 4-byte block.
constexpr PatchOperation k4405[] = {block(0x12C310, kFive), block(0x12F590, kFourB)};

// 4406's nineteen blocks are listed out of address order; kB2, kB11 to kB14, kB3 and kB16 are
// seven 4-byte blocks every 8 bytes from 0x192F46 to 0x192F76.
constexpr auto kB1 = placeholderPair<6>(0x2D07DF);
constexpr auto kB2 = placeholderPair<4>(0x192F46);
constexpr auto kB3 = placeholderPair<4>(0x192F6E);
constexpr auto kB4 = placeholderPair<5>(0x2DBD95);
constexpr auto kB5 = placeholderPair<3>(0x61BAE);
constexpr auto kB6 = placeholderPair<6>(0x2E2A26);
constexpr auto kB7 = placeholderPair<6>(0x2E2AB6);
// kB7 ends at 0x2E2AB6 + 6 - 1 = 0x2E2ABB, so kB8 at 0x2E2ABD leaves one byte between them.
constexpr auto kB8 = placeholderPair<2>(0x2E2ABD);
constexpr auto kB9 = placeholderPair<4>(0x2AF7A5);
constexpr auto kB10 = placeholderPair<1>(0x2AF814);
constexpr auto kB11 = placeholderPair<4>(0x192F4E);
constexpr auto kB12 = placeholderPair<4>(0x192F56);
constexpr auto kB13 = placeholderPair<4>(0x192F5E);
constexpr auto kB14 = placeholderPair<4>(0x192F66);
constexpr auto kB15 = placeholderPair<6>(0x192EDE);
constexpr auto kB16 = placeholderPair<4>(0x192F76);
constexpr auto kB17 = placeholderPair<3>(0x618C0);
constexpr auto kB18 = placeholderPair<5>(0x618E7);
constexpr auto kB19 = placeholderPair<2>(0x618EE);
constexpr PatchOperation k4406[] = {
    block(0x2D07DF, kB1),  block(0x192F46, kB2),  block(0x192F6E, kB3),  block(0x2DBD95, kB4),  block(0x61BAE, kB5),
    block(0x2E2A26, kB6),  block(0x2E2AB6, kB7),  block(0x2E2ABD, kB8),  block(0x2AF7A5, kB9),  block(0x2AF814, kB10),
    block(0x192F4E, kB11), block(0x192F56, kB12), block(0x192F5E, kB13), block(0x192F66, kB14), block(0x192EDE, kB15),
    block(0x192F76, kB16), block(0x618C0, kB17),  block(0x618E7, kB18),  block(0x618EE, kB19)};
// Only the count of 19 is checked; the lengths sum to 6+4+4+5+3+6+6+2+4+1+4+4+4+4+6+4+3+5+2 = 77
// bytes, a total no assert guards.
static_assert(extentOf(k4406).rows == 19);

constexpr PatchStep kSteps4400[] = {{kOtherSet, k4400}};
constexpr PatchStep kSteps4401[] = {{kOtherSet, k4401}};
constexpr PatchStep kSteps4402[] = {{kOtherSet, k4402}};
constexpr PatchStep kSteps4403[] = {{kOtherSet, k4403}};
constexpr PatchStep kSteps4404[] = {{kOtherSet, k4404}};
constexpr PatchStep kSteps4405[] = {{kOtherSet, k4405}};
constexpr PatchStep kSteps4406[] = {{kOtherSet, k4406}};

// Each title here has its own step array, each holding one kOtherSet step, so no two titles share
// patches.
constexpr TitlePatches kTitles[] = {{4400, kSteps4400}, {4401, kSteps4401}, {4402, kSteps4402}, {4403, kSteps4403},
                                    {4404, kSteps4404}, {4405, kSteps4405}, {4406, kSteps4406}};

}  // namespace rows4400To4406

// The span views an array at namespace scope, so it stays valid for the whole program.
std::span<const TitlePatches> titles4400To4406() {
    return rows4400To4406::kTitles;
}

}  // namespace KMRD::titledata
