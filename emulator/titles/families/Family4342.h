#pragma once
// Family 4342 (one title): two flashing effects softened by rewriting the fixed colour and the
// backdrop, a long flash-filter period started, eight colours replaced, and a block of 64 records in
// work RAM reworked on its way back from the game's routine.

#include <array>
#include <cstdint>

namespace KMRD::titles {

// The work-RAM block the record rework reads: 304 bytes from $7E:BB25, 64 records of 4 bytes first.
inline constexpr uint32_t kRecordBlock4342 = 0xBB25;
inline constexpr size_t kRecordBlockBytes4342 = 304;

// Game data of ours (emulator/titles/data/): the three references of the block, and the two
// translation tables a record word indexes.
extern const std::array<std::array<uint8_t, kRecordBlockBytes4342>, 3> family4342References;
extern const std::array<uint16_t, 320> family4342FirstTable;
extern const std::array<uint16_t, 192> family4342SecondTable;

}  // namespace KMRD::titles
