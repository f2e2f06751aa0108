// Titles 4206-4208: five guarded writes through one routine over stored places (the titles keep the
// same five signatures at places of their own), then blocks and, for 4207, verified runs.
// Placeholder bytes and places of ours.
#include <array>

#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4206To4208 {

constexpr BytePair<8> kGuards[5] = {placeholderPair<8>(42061), placeholderPair<8>(42062), placeholderPair<8>(42063),
                                    placeholderPair<8>(42064), placeholderPair<8>(42065)};

constexpr std::array<PatchOperation, 5> guardedWrites(const std::array<uint32_t, 5>& places) {
    std::array<PatchOperation, 5> rows{};
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = guarded(places[i], kGuards[i]);
    return rows;
}

constexpr auto kGuarded4206 = guardedWrites({0x381C0, 0x382E8, 0x38400, 0x39E10, 0x39E58});
constexpr auto kGuarded4207 = guardedWrites({0x91D00, 0x91D40, 0x91D80, 0x5A300, 0x5A340});

constexpr auto kBlock7 = placeholderPair<7>(0x38751);
constexpr auto kBlock6a = placeholderPair<6>(0x39F67);
constexpr auto kBlock6b = placeholderPair<6>(0x39F74);
constexpr PatchOperation kBlocks4206[] = {block(0x38751, kBlock7), block(0x39F67, kBlock6a), block(0x39F74, kBlock6b)};

constexpr auto kBlock17 = placeholderPair<17>(0x91E15);
constexpr auto kRun1 = placeholderPair<40>(0x5A3A9);
constexpr auto kRun2 = placeholderPair<32>(0x6B210);
constexpr auto kRun3 = placeholderPair<36>(0x7C4E0);
constexpr auto kRun4 = placeholderPair<28>(0x8D6A8);
constexpr auto kRun5 = placeholderPair<30>(0x9E120);
constexpr auto kRun6 = placeholderPair<30>(0x9FFCA);
constexpr PatchOperation kBlocks4207[] = {block(0x91E15, kBlock17)};
// 196 bytes in six runs from 0x5A3A9 to 0x9FFE7: 40, 32, 36, 28, 30 and 30 bytes.
constexpr PatchOperation kRuns4207[] = {block(0x5A3A9, kRun1), block(0x6B210, kRun2), block(0x7C4E0, kRun3),
                                        block(0x8D6A8, kRun4), block(0x9E120, kRun5), block(0x9FFCA, kRun6)};
static_assert(extentOf(kRuns4207) == Extent{6, 196, 0x5A3A9, 0x9FFE7});

constexpr PatchStep kSteps4206[] = {{kOtherSet, kGuarded4206}, {kOtherSet, kBlocks4206}};
constexpr PatchStep kSteps4207[] = {{kOtherSet, kGuarded4207}, {kOtherSet, kBlocks4207}, {kOtherSet, kRuns4207}};

constexpr TitlePatches kTitles[] = {{4206, kSteps4206}, {4207, kSteps4207}, {4208, kSteps4206}};

}  // namespace rows4206To4208

std::span<const TitlePatches> titles4206To4208() {
    return rows4206To4208::kTitles;
}

}  // namespace KMRD::titledata
