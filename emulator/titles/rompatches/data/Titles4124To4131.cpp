// Titles 4124-4128 and 4130/4131: one instruction each. 4124, 4125, 4126 and 4128 load 5 where the
// game loads 7 (4127 keeps its 7); 4130 and 4131 return at once (RTS, NOP) from a routine whose first
// two bytes (placeholder bytes of ours) are verified.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4124To4131 {

constexpr uint8_t kLoadSeven[] = {0xA9, 0x07};  // LDA #7
constexpr uint8_t kLoadFive[] = {0xA9, 0x05};   // LDA #5
constexpr uint8_t kRoutineStart[] = {0xD0, 0x1C};
constexpr uint8_t kReturn[] = {0x60, 0xEA};     // RTS, NOP

constexpr PatchOperation k4124[] = {patchBlock(0x73E77, kLoadSeven, kLoadFive)};
constexpr PatchOperation k4125[] = {patchBlock(0x67E6E, kLoadSeven, kLoadFive)};
constexpr PatchOperation k4126[] = {patchBlock(0x73E43, kLoadSeven, kLoadFive)};
constexpr PatchOperation k4128[] = {patchBlock(0x67E8D, kLoadSeven, kLoadFive)};
constexpr PatchOperation k4130[] = {patchBlock(0xE964, kRoutineStart, kReturn)};
constexpr PatchOperation k4131[] = {patchBlock(0xE977, kRoutineStart, kReturn)};

constexpr PatchStep kSteps4124[] = {{kOtherSet, k4124}};
constexpr PatchStep kSteps4125[] = {{kOtherSet, k4125}};
constexpr PatchStep kSteps4126[] = {{kOtherSet, k4126}};
constexpr PatchStep kSteps4128[] = {{kOtherSet, k4128}};
constexpr PatchStep kSteps4130[] = {{kOtherSet, k4130}};
constexpr PatchStep kSteps4131[] = {{kOtherSet, k4131}};

constexpr TitlePatches kTitles[] = {{4124, kSteps4124}, {4125, kSteps4125}, {4126, kSteps4126},
                                    {4128, kSteps4128}, {4130, kSteps4130}, {4131, kSteps4131}};

}  // namespace rows4124To4131

std::span<const TitlePatches> titles4124To4131() {
    return rows4124To4131::kTitles;
}

}  // namespace KMRD::titledata
