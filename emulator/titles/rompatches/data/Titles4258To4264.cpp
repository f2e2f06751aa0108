// Titles 4258-4264: bytes written without a comparison (4258-4261), blocks (4262, 4264) and verified
// runs (4263). Placeholder bytes and run layouts of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4258To4264 {

// 4258-4260: 49 bytes in 12 runs from 0x9AE68 to 0x2C8218 (4, 5, 3, 6, 4, 2, 5, 4, 3, 6, 4 and 3 bytes).
constexpr auto kWrite1 = placeholderBytes<4>(0x9AE68);
// Each run's argument is the place it is written to, the same number passed to unverified below;
// moving or adding a run means changing both and the totals in the assert.
constexpr auto kWrite2 = placeholderBytes<5>(0xC1230);
constexpr auto kWrite3 = placeholderBytes<3>(0xF0A04);
constexpr auto kWrite4 = placeholderBytes<6>(0x1224C0);
constexpr auto kWrite5 = placeholderBytes<4>(0x14F1A8);
constexpr auto kWrite6 = placeholderBytes<2>(0x180052);
constexpr auto kWrite7 = placeholderBytes<5>(0x1B3D30);
constexpr auto kWrite8 = placeholderBytes<4>(0x1E0F14);
constexpr auto kWrite9 = placeholderBytes<3>(0x2136A2);
constexpr auto kWrite10 = placeholderBytes<6>(0x24A010);
constexpr auto kWrite11 = placeholderBytes<4>(0x287C5E);
constexpr auto kWrite12 = placeholderBytes<3>(0x2C8216);
constexpr PatchOperation k4258[] = {
    unverified(0x9AE68, kWrite1),   unverified(0xC1230, kWrite2),   unverified(0xF0A04, kWrite3),
    unverified(0x1224C0, kWrite4),  unverified(0x14F1A8, kWrite5),  unverified(0x180052, kWrite6),
    unverified(0x1B3D30, kWrite7),  unverified(0x1E0F14, kWrite8),  unverified(0x2136A2, kWrite9),
    unverified(0x24A010, kWrite10), unverified(0x287C5E, kWrite11), unverified(0x2C8216, kWrite12)};
// The last run starts at 0x2C8216 and holds 3 bytes, so the extent ends at 0x2C8216 + 3 - 1 =
// 0x2C8218; the run sizes 4+5+3+6+4+2+5+4+3+6+4+3 give the 49.
static_assert(extentOf(k4258) == Extent{12, 49, 0x9AE68, 0x2C8218});

constexpr auto kByteA = placeholderBytes<1>(0x3002);
constexpr auto kByteB = placeholderBytes<1>(0x3005);
// 4261 writes two single bytes three apart, with no comparison and no extent check.
constexpr PatchOperation k4261[] = {unverified(0x3002, kByteA), unverified(0x3005, kByteB)};

constexpr auto kRow28a = placeholderPair<28>(0xB49A8);
constexpr auto kRow28b = placeholderPair<28>(0xB566A);
constexpr auto kRow12a = placeholderPair<12>(0xB4A6E);
constexpr auto kRow12b = placeholderPair<12>(0xB4B32);
constexpr auto kRow12c = placeholderPair<12>(0xB4C16);
constexpr auto kRow12d = placeholderPair<12>(0xB56D6);
constexpr auto kRow54 = placeholderPair<54>(0xB4FE8);
constexpr auto kRow116 = placeholderPair<116>(0xB501E);
// The rows are not in address order; the 54-byte block ends where the 116-byte one starts (0xB4FE8
// + 54 = 0xB501E), so together they cover 170 bytes in a row.
constexpr PatchOperation k4262[] = {block(0xB49A8, kRow28a), block(0xB566A, kRow28b), block(0xB4A6E, kRow12a),
                                    block(0xB4B32, kRow12b), block(0xB4C16, kRow12c), block(0xB56D6, kRow12d),
                                    block(0xB4FE8, kRow54),  block(0xB501E, kRow116)};

// 222 bytes in five runs from 0xA8E76 to 0xAE549 (48, 40, 46, 44 and 44 bytes).
constexpr auto kRun1 = placeholderPair<48>(0xA8E76);
constexpr auto kRun2 = placeholderPair<40>(0xAA1C0);
constexpr auto kRun3 = placeholderPair<46>(0xAB8F2);
constexpr auto kRun4 = placeholderPair<44>(0xACD64);
constexpr auto kRun5 = placeholderPair<44>(0xAE51E);
constexpr PatchOperation k4263[] = {block(0xA8E76, kRun1), block(0xAA1C0, kRun2), block(0xAB8F2, kRun3),
                                    block(0xACD64, kRun4), block(0xAE51E, kRun5)};
// 0xAE51E + 44 - 1 = 0xAE549 gives the last byte, and 48+40+46+44+44 = 222.
static_assert(extentOf(k4263) == Extent{5, 222, 0xA8E76, 0xAE549});

constexpr auto kBlock4264 = placeholderPair<32>(0x13E91);
constexpr PatchOperation k4264[] = {block(0x13E91, kBlock4264)};

// 4259 and 4260 point at this same step below, so they get 4258's twelve writes at the same
// places.
constexpr PatchStep kSteps4258[] = {{kOtherSet, k4258}};
constexpr PatchStep kSteps4261[] = {{kOtherSet, k4261}};
constexpr PatchStep kSteps4262[] = {{kOtherSet, k4262}};
constexpr PatchStep kSteps4263[] = {{kOtherSet, k4263}};
constexpr PatchStep kSteps4264[] = {{kOtherSet, k4264}};

constexpr TitlePatches kTitles[] = {{4258, kSteps4258}, {4259, kSteps4258}, {4260, kSteps4258}, {4261, kSteps4261},
                                    {4262, kSteps4262}, {4263, kSteps4263}, {4264, kSteps4264}};

}  // namespace rows4258To4264

// The span points into kTitles, a namespace-scope constexpr array, so it stays valid for the life
// of the program.
std::span<const TitlePatches> titles4258To4264() {
    return rows4258To4264::kTitles;
}

}  // namespace KMRD::titledata
