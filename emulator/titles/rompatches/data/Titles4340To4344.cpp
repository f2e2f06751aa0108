// Titles 4340, 4342 and 4344. 4340 and 4344 write after a signature just before their first place;
// 4342 has verified runs, four of them scattered. Placeholder bytes, signatures and run layouts of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4340To4344 {

constexpr auto kSignature4340 = placeholderBytes<10>(0x2E2450);
constexpr auto kBytes4340 = placeholderBytes<10>(0x2E245A);
constexpr PatchOperation k4340[] = {signature(0x2E2450, kSignature4340), unverified(0x2E245A, kBytes4340)};

// 549 bytes in 16 runs from 0x6FD9 to 0x2D2C0B: blocks of 40, 36, 38, 34, 40, 36, 32, 40, 36, 34, 36
// and 27 bytes and scattered runs of 30, 32, 30 and 28 bytes (every 4th, 3rd, 5th and 4th byte).
constexpr auto kRun1 = placeholderPair<40>(0x6FD9);
constexpr auto kRun2 = placeholderPair<36>(0x2A5C0);
constexpr auto kScatter3 = placeholderScatter<30>(0x61A00, 4);
constexpr auto kRun4 = placeholderPair<38>(0x9E3D2);
constexpr auto kRun5 = placeholderPair<34>(0xD8144);
constexpr auto kRun6 = placeholderPair<40>(0x112A70);
constexpr auto kScatter7 = placeholderScatter<32>(0x14C300, 3);
constexpr auto kRun8 = placeholderPair<36>(0x1863E6);
constexpr auto kRun9 = placeholderPair<32>(0x1C0B58);
constexpr auto kRun10 = placeholderPair<40>(0x1FA7A2);
constexpr auto kScatter11 = placeholderScatter<30>(0x234400, 5);
constexpr auto kRun12 = placeholderPair<36>(0x26E0C4);
constexpr auto kRun13 = placeholderPair<34>(0x2A7D10);
constexpr auto kScatter14 = placeholderScatter<28>(0x2B9800, 4);
constexpr auto kRun15 = placeholderPair<36>(0x2C4A36);
constexpr auto kRun16 = placeholderPair<27>(0x2D2BF1);
constexpr PatchOperation k4342[] = {
    block(0x6FD9, kRun1),    block(0x2A5C0, kRun2),    scattered(0x61A00, kScatter3),  block(0x9E3D2, kRun4),
    block(0xD8144, kRun5),   block(0x112A70, kRun6),   scattered(0x14C300, kScatter7), block(0x1863E6, kRun8),
    block(0x1C0B58, kRun9),  block(0x1FA7A2, kRun10),  scattered(0x234400, kScatter11), block(0x26E0C4, kRun12),
    block(0x2A7D10, kRun13), scattered(0x2B9800, kScatter14), block(0x2C4A36, kRun15), block(0x2D2BF1, kRun16)};
static_assert(extentOf(k4342) == Extent{16, 549, 0x6FD9, 0x2D2C0B});

// 32 bytes in five runs of 8, 8, 8, 4 and 4 bytes.
constexpr auto kSignature4344 = placeholderBytes<8>(0x69D);
constexpr auto kWrite1 = placeholderBytes<8>(0x6A5);
constexpr auto kWrite2 = placeholderBytes<8>(0x74E);
constexpr auto kWrite3 = placeholderBytes<8>(0x7D6);
constexpr auto kWrite4 = placeholderBytes<4>(0xB6F3);
constexpr auto kWrite5 = placeholderBytes<4>(0x1DC65B);
constexpr PatchOperation kWrites4344[] = {unverified(0x6A5, kWrite1), unverified(0x74E, kWrite2),
                                          unverified(0x7D6, kWrite3), unverified(0xB6F3, kWrite4),
                                          unverified(0x1DC65B, kWrite5)};
static_assert(extentOf(kWrites4344).bytes == 32);
constexpr PatchOperation kSignatures4344[] = {signature(0x69D, kSignature4344)};

constexpr PatchStep kSteps4340[] = {{kOtherSet, k4340}};
constexpr PatchStep kSteps4342[] = {{kOtherSet, k4342}};
constexpr PatchStep kSteps4344[] = {{kOtherSet, kSignatures4344}, {kOtherSet, kWrites4344}};

constexpr TitlePatches kTitles[] = {{4340, kSteps4340}, {4342, kSteps4342}, {4344, kSteps4344}};

}  // namespace rows4340To4344

std::span<const TitlePatches> titles4340To4344() {
    return rows4340To4344::kTitles;
}

}  // namespace KMRD::titledata
