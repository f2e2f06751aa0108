// Titles 4354-4358: one routine over stored places. LDY #4 becomes LDY #3, eight verified bytes, then
// 16 bytes after a 16-byte signature and three 6-byte runs each after a 14-byte signature; each
// signature lies just before the bytes it guards. 4354 adds verified runs, 4357 three words after a
// 2-byte signature. Placeholder bytes, signatures and run layouts of ours.
#include <array>

#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4354To4358 {

struct Places {
    uint32_t loadY;
    uint32_t eight;
    uint32_t sixteen;
    std::array<uint32_t, 3> six;
};

constexpr uint8_t kLoadYFour[] = {0xA0, 0x04, 0x00};   // LDY #4
constexpr uint8_t kLoadYThree[] = {0xA0, 0x03, 0x00};  // LDY #3
constexpr auto kEight = placeholderPair<8>(4355);
constexpr auto kSignature16 = placeholderBytes<16>(43551);
constexpr auto kBytes16 = placeholderBytes<16>(43552);
constexpr Bytes<14> kSignatures14[3] = {placeholderBytes<14>(43553), placeholderBytes<14>(43554),
                                        placeholderBytes<14>(43555)};
constexpr Bytes<6> kBytes6[3] = {placeholderBytes<6>(43556), placeholderBytes<6>(43557), placeholderBytes<6>(43558)};

constexpr std::array<PatchOperation, 10> rowsAt(const Places& at) {
    return {patchBlock(at.loadY, kLoadYFour, kLoadYThree),
            block(at.eight, kEight),
            signature(at.sixteen - 16, kSignature16),
            unverified(at.sixteen, kBytes16),
            signature(at.six[0] - 14, kSignatures14[0]),
            unverified(at.six[0], kBytes6[0]),
            signature(at.six[1] - 14, kSignatures14[1]),
            unverified(at.six[1], kBytes6[1]),
            signature(at.six[2] - 14, kSignatures14[2]),
            unverified(at.six[2], kBytes6[2])};
}

constexpr auto k4355 = rowsAt({0x60270, 0x61941, 0x28A90, {0x28B76, 0x28BF6, 0x28C76}});
constexpr auto k4358 = rowsAt({0x60270, 0x6195F, 0x28A90, {0x28B76, 0x28BF6, 0x28C76}});
constexpr auto k4356 = rowsAt({0x60270, 0x61943, 0x28B87, {0x28C6D, 0x28CED, 0x28D6D}});
constexpr auto k4357 = rowsAt({0x60266, 0x61905, 0x28B87, {0x28C6D, 0x28CED, 0x28D6D}});

// 4354: 60 more bytes in eight runs from 0x1DD21 to 0x646E0 (8, 7, 8, 7, 8, 7, 8 and 7 bytes).
constexpr auto kRun1 = placeholderPair<8>(0x1DD21);
constexpr auto kRun2 = placeholderPair<7>(0x26A40);
constexpr auto kRun3 = placeholderPair<8>(0x2F3B2);
constexpr auto kRun4 = placeholderPair<7>(0x3820C);
constexpr auto kRun5 = placeholderPair<8>(0x40E96);
constexpr auto kRun6 = placeholderPair<7>(0x49B70);
constexpr auto kRun7 = placeholderPair<8>(0x5280A);
constexpr auto kRun8 = placeholderPair<7>(0x646DA);
constexpr PatchOperation kRuns4354[] = {block(0x1DD21, kRun1), block(0x26A40, kRun2), block(0x2F3B2, kRun3),
                                        block(0x3820C, kRun4), block(0x40E96, kRun5), block(0x49B70, kRun6),
                                        block(0x5280A, kRun7), block(0x646DA, kRun8)};
static_assert(extentOf(kRuns4354) == Extent{8, 60, 0x1DD21, 0x646E0});

// 4357: the words at 0x286F5, 0x28775 and 0x282F5 after a signature just before the first.
constexpr auto kSignature2 = placeholderBytes<2>(0x286F3);
constexpr auto kWord1 = placeholderBytes<2>(0x286F5);
constexpr auto kWord2 = placeholderBytes<2>(0x28775);
constexpr auto kWord3 = placeholderBytes<2>(0x282F5);
constexpr PatchOperation kWords4357[] = {signature(0x286F3, kSignature2), unverified(0x286F5, kWord1),
                                         unverified(0x28775, kWord2), unverified(0x282F5, kWord3)};

constexpr PatchStep kSteps4354[] = {{kOtherSet, k4356}, {kOtherSet, kRuns4354}};
constexpr PatchStep kSteps4355[] = {{kOtherSet, k4355}};
constexpr PatchStep kSteps4356[] = {{kOtherSet, k4356}};
constexpr PatchStep kSteps4357[] = {{kOtherSet, k4357}, {kOtherSet, kWords4357}};
constexpr PatchStep kSteps4358[] = {{kOtherSet, k4358}};

constexpr TitlePatches kTitles[] = {
    {4354, kSteps4354}, {4355, kSteps4355}, {4356, kSteps4356}, {4357, kSteps4357}, {4358, kSteps4358}};

}  // namespace rows4354To4358

std::span<const TitlePatches> titles4354To4358() {
    return rows4354To4358::kTitles;
}

}  // namespace KMRD::titledata
