// Titles 4239, 4242 and 4243: verified runs spread over the image, the first two after signatures that
// must hold. Placeholder bytes and run layouts of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4239To4243 {

// 4239: signatures just before the first and the last run, then 160 bytes in 15 runs from 0x222DC to
// 0x2A4979: blocks of 12, 10, 8, 14, 10, 12, 8, 10, 16 and 12 bytes and five scattered runs of 10, 10,
// 8, 10 and 10 bytes (every 4th, 6th, 4th, 3rd and 5th byte).
constexpr auto kSignatureStart4239 = placeholderBytes<8>(0x222C8);
constexpr auto kSignatureEnd4239 = placeholderBytes<8>(0x2A4960);
constexpr PatchOperation kSignatures4239[] = {signature(0x222C8, kSignatureStart4239),
                                              signature(0x2A4960, kSignatureEnd4239)};
constexpr auto kRun1 = placeholderPair<12>(0x222DC);
constexpr auto kScatter2 = placeholderScatter<10>(0x2310A0, 4);
constexpr auto kRun3 = placeholderPair<10>(0x23A554);
constexpr auto kRun4 = placeholderPair<8>(0x24166E);
constexpr auto kScatter5 = placeholderScatter<10>(0x248F20, 6);
constexpr auto kRun6 = placeholderPair<14>(0x2503C8);
constexpr auto kRun7 = placeholderPair<10>(0x25B7E2);
constexpr auto kScatter8 = placeholderScatter<8>(0x263050, 4);
constexpr auto kRun9 = placeholderPair<12>(0x26A9B6);
constexpr auto kRun10 = placeholderPair<8>(0x2744F0);
constexpr auto kScatter11 = placeholderScatter<10>(0x27D830, 3);
constexpr auto kRun12 = placeholderPair<10>(0x286CD2);
constexpr auto kRun13 = placeholderPair<16>(0x29051A);
constexpr auto kScatter14 = placeholderScatter<10>(0x29B240, 5);
constexpr auto kRun15 = placeholderPair<12>(0x2A496E);
constexpr PatchOperation kRuns4239[] = {
    block(0x222DC, kRun1),      scattered(0x2310A0, kScatter2),  block(0x23A554, kRun3),
    block(0x24166E, kRun4),     scattered(0x248F20, kScatter5),  block(0x2503C8, kRun6),
    block(0x25B7E2, kRun7),     scattered(0x263050, kScatter8),  block(0x26A9B6, kRun9),
    block(0x2744F0, kRun10),    scattered(0x27D830, kScatter11), block(0x286CD2, kRun12),
    block(0x29051A, kRun13),    scattered(0x29B240, kScatter14), block(0x2A496E, kRun15)};
static_assert(extentOf(kRuns4239) == Extent{15, 160, 0x222DC, 0x2A4979});

// 4242: signatures just before the first and the last run, then 62 bytes in 10 runs from 0x114BA to
// 0xF5B93 (8, 6, 5, 7, 6, 4, 8, 6, 5 and 7 bytes); and a 12-byte block.
constexpr auto kSignatureStart4242 = placeholderBytes<12>(0x114A8);
constexpr auto kSignatureEnd4242 = placeholderBytes<6>(0xF5B80);
constexpr PatchOperation kSignatures4242[] = {signature(0x114A8, kSignatureStart4242),
                                              signature(0xF5B80, kSignatureEnd4242)};
constexpr auto kShort1 = placeholderPair<8>(0x114BA);
constexpr auto kShort2 = placeholderPair<6>(0x2A0E4);
constexpr auto kShort3 = placeholderPair<5>(0x3C5D0);
constexpr auto kShort4 = placeholderPair<7>(0x51A37);
constexpr auto kShort5 = placeholderPair<6>(0x6802C);
constexpr auto kShort6 = placeholderPair<4>(0x7E915);
constexpr auto kShort7 = placeholderPair<8>(0x93F40);
constexpr auto kShort8 = placeholderPair<6>(0xB2C61);
constexpr auto kShort9 = placeholderPair<5>(0xD46A8);
constexpr auto kShort10 = placeholderPair<7>(0xF5B8D);
constexpr PatchOperation kRuns4242[] = {block(0x114BA, kShort1), block(0x2A0E4, kShort2), block(0x3C5D0, kShort3),
                                        block(0x51A37, kShort4), block(0x6802C, kShort5), block(0x7E915, kShort6),
                                        block(0x93F40, kShort7), block(0xB2C61, kShort8), block(0xD46A8, kShort9),
                                        block(0xF5B8D, kShort10)};
static_assert(extentOf(kRuns4242) == Extent{10, 62, 0x114BA, 0xF5B93});
constexpr auto kBlock4242 = placeholderPair<12>(0xABAD4);
constexpr PatchOperation kBlocks4242[] = {block(0xABAD4, kBlock4242)};

// 4243: two blocks, then 169 bytes in six runs from 0x1CD91B to 0x1FEB8E (32, 28, 30, 25, 24 and 30
// bytes).
constexpr auto kBlockA = placeholderPair<4>(0x2642);
constexpr auto kBlockB = placeholderPair<11>(0xFF20);
constexpr PatchOperation kBlocks4243[] = {block(0x2642, kBlockA), block(0xFF20, kBlockB)};
constexpr auto kWide1 = placeholderPair<32>(0x1CD91B);
constexpr auto kWide2 = placeholderPair<28>(0x1D4A60);
constexpr auto kWide3 = placeholderPair<30>(0x1DC3F0);
constexpr auto kWide4 = placeholderPair<25>(0x1E8812);
constexpr auto kWide5 = placeholderPair<24>(0x1F2C00);
constexpr auto kWide6 = placeholderPair<30>(0x1FEB71);
constexpr PatchOperation kRuns4243[] = {block(0x1CD91B, kWide1), block(0x1D4A60, kWide2), block(0x1DC3F0, kWide3),
                                        block(0x1E8812, kWide4), block(0x1F2C00, kWide5), block(0x1FEB71, kWide6)};
static_assert(extentOf(kRuns4243) == Extent{6, 169, 0x1CD91B, 0x1FEB8E});

constexpr PatchStep kSteps4239[] = {{kOtherSet, kSignatures4239}, {kOtherSet, kRuns4239}};
constexpr PatchStep kSteps4242[] = {{kOtherSet, kSignatures4242}, {kOtherSet, kRuns4242}, {kOtherSet, kBlocks4242}};
constexpr PatchStep kSteps4243[] = {{kOtherSet, kBlocks4243}, {kOtherSet, kRuns4243}};

constexpr TitlePatches kTitles[] = {{4239, kSteps4239}, {4242, kSteps4242}, {4243, kSteps4243}};

}  // namespace rows4239To4243

std::span<const TitlePatches> titles4239To4243() {
    return rows4239To4243::kTitles;
}

}  // namespace KMRD::titledata
