// Titles 4271-4276. 4271-4275 patch five six-byte blocks through one routine over stored places (the
// same five tables; 4271, 4273 and 4275 keep them at one set of places, 4272 and 4274 at another),
// 4272 and 4274 three four-byte blocks the same way. 4276 has one table pair for six blocks and runs
// of its own. Placeholder bytes and run layouts of ours.
#include <array>

#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4271To4276 {

constexpr BytePair<6> kSix[5] = {placeholderPair<6>(42711), placeholderPair<6>(42712), placeholderPair<6>(42713),
                                 placeholderPair<6>(42714), placeholderPair<6>(42715)};
constexpr BytePair<4> kFour[3] = {placeholderPair<4>(42721), placeholderPair<4>(42722), placeholderPair<4>(42723)};

template <size_t N, size_t K>
constexpr std::array<PatchOperation, K> blocksAt(const BytePair<N> (&tables)[K], const std::array<uint32_t, K>& places) {
    std::array<PatchOperation, K> rows{};
    for (size_t i = 0; i < K; ++i) rows[i] = block(places[i], tables[i]);
    return rows;
}

constexpr auto kSix4271 = blocksAt(kSix, {0x11907B, 0x1190B2, 0x11904E, 0x118FEF, 0x119021});
constexpr auto kSix4272 = blocksAt(kSix, {0x119048, 0x118FE9, 0x11901B, 0x1196A6, 0x11897F});
constexpr auto kFour4272 = blocksAt(kFour, {0x8FFCE, 0x8FFD4, 0x8FFDA});
constexpr auto kFour4274 = blocksAt(kFour, {0x8E30E, 0x8E314, 0x8E31A});

// 96 verified bytes at 0x12B160-0x12B1BF, one run.
constexpr auto kRun4271 = placeholderPair<96>(0x12B160);
constexpr PatchOperation kRuns4271[] = {block(0x12B160, kRun4271)};
static_assert(extentOf(kRuns4271) == Extent{1, 96, 0x12B160, 0x12B1BF});

constexpr PatchOperation kCompare4272[] = {patchValue8(0x11932A, 0xE0, 0x00)};

// 4276: one table pair for the six 30-byte blocks; then 190 bytes in 14 runs from 0x2677D to 0xBF938
// (14, 10, 16, 10, 14, 12, 16, 12, 14, 16, 12, 14, 16 and 14 bytes).
constexpr auto kThirty = placeholderPair<30>(4276);
constexpr PatchOperation kBlocks4276[] = {block(0x276BF, kThirty), block(0x2779F, kThirty), block(0x2D27A, kThirty),
                                          block(0x2D35A, kThirty), block(0x2D43A, kThirty), block(0x2D51A, kThirty)};
constexpr auto kRun1 = placeholderPair<14>(0x2677D);
constexpr auto kRun2 = placeholderPair<10>(0x28A10);
constexpr auto kRun3 = placeholderPair<16>(0x2F0C4);
constexpr auto kRun4 = placeholderPair<10>(0x3A6E2);
constexpr auto kRun5 = placeholderPair<14>(0x45B38);
constexpr auto kRun6 = placeholderPair<12>(0x519F0);
constexpr auto kRun7 = placeholderPair<16>(0x5D4A6);
constexpr auto kRun8 = placeholderPair<12>(0x69C20);
constexpr auto kRun9 = placeholderPair<14>(0x75E8A);
constexpr auto kRun10 = placeholderPair<16>(0x82514);
constexpr auto kRun11 = placeholderPair<12>(0x8F3D0);
constexpr auto kRun12 = placeholderPair<14>(0x9C7B6);
constexpr auto kRun13 = placeholderPair<16>(0xAB002);
constexpr auto kRun14 = placeholderPair<14>(0xBF92B);
constexpr PatchOperation kRuns4276[] = {
    block(0x2677D, kRun1),  block(0x28A10, kRun2),  block(0x2F0C4, kRun3),  block(0x3A6E2, kRun4),
    block(0x45B38, kRun5),  block(0x519F0, kRun6),  block(0x5D4A6, kRun7),  block(0x69C20, kRun8),
    block(0x75E8A, kRun9),  block(0x82514, kRun10), block(0x8F3D0, kRun11), block(0x9C7B6, kRun12),
    block(0xAB002, kRun13), block(0xBF92B, kRun14)};
static_assert(extentOf(kRuns4276) == Extent{14, 190, 0x2677D, 0xBF938});

constexpr PatchStep kSteps4271[] = {{kOtherSet, kSix4271}, {kOtherSet, kRuns4271}};
constexpr PatchStep kSteps4273[] = {{kOtherSet, kSix4271}};
constexpr PatchStep kSteps4272[] = {{kOtherSet, kSix4272}, {kOtherSet, kFour4272}, {kOtherSet, kCompare4272}};
constexpr PatchStep kSteps4274[] = {{kOtherSet, kSix4272}, {kOtherSet, kFour4274}, {kOtherSet, kCompare4272}};
constexpr PatchStep kSteps4276[] = {{kOtherSet, kBlocks4276}, {kOtherSet, kRuns4276}};

constexpr TitlePatches kTitles[] = {{4271, kSteps4271}, {4272, kSteps4272}, {4273, kSteps4273},
                                    {4274, kSteps4274}, {4275, kSteps4273}, {4276, kSteps4276}};

}  // namespace rows4271To4276

std::span<const TitlePatches> titles4271To4276() {
    return rows4271To4276::kTitles;
}

}  // namespace KMRD::titledata
