// The title table and the registry of per-title handlers.

#include "emulator/cpu/TitleTable.h"

#include <algorithm>
#include <array>

namespace KMRD {

namespace {

// Title, own step, settings, graphics budget, variant count, opcodes.
constexpr TitleRow kTitleRows[] = {
    {4124, 0, kTitleSettingNone, 0, 1, {0xA9}},
    {4125, 0, kTitleSettingNone, 0, 1, {0xA9}},
    {4126, 0, kTitleSettingNone, 0, 1, {0xA9}},
    {4127, 0, kTitleSettingNone, 0, 1, {0xA9}},
    {4128, 0, kTitleSettingNone, 0, 1, {0xA9}},
    {4134, 0, kTitleSettingNone, 0, 1, {0x54}},
    {4135, 0, kTitleSettingNone, 0, 1, {0x54}},
    {4136, 0, kTitleSettingNone, 0, 1, {0x54}},
    {4137, 0, kTitleSettingNone, 0, 1, {0x54}},
    {4138, 0, kTitleSettingNone, 0, 1, {0x54}},
    {4147, 0, kTitleSettingNone, 0, 1, {0x04}},
    {4148, 0, kTitleSettingNone, 0, 1, {0x04}},
    {4149, 0, kTitleSettingNone, 0, 1, {0x04}},
    {4176, 0, kTitleSettingNone, 0, 2, {0x6B, 0xBD}},
    {4190, 0, kTitleSettingNone, 0, 2, {0x8D, 0x9C}},
    {4196, 1, kTitleSettingNone, 0, 4, {0x3A, 0x49, 0xCE, 0xFB}},
    {4206, 0, kTitleSettingNone, 0, 5, {0x18, 0x5C, 0x60, 0xA9, 0xC2}},
    {4207, 0, kTitleSettingNone, 0, 5, {0x18, 0x5C, 0x60, 0xA9, 0xC2}},
    {4208, 0, kTitleSettingNone, 0, 5, {0x18, 0x5C, 0x60, 0xA9, 0xC2}},
    {4209, 0, kTitleSettingNone, 0, 5, {0x20, 0xA2, 0xA9, 0xAD, 0xF0}},
    {4210, 0, kTitleSettingNone, 0, 5, {0x20, 0xA2, 0xA9, 0xAD, 0xF0}},
    {4239, 0, kTitleSettingNone, 0, 2, {0xA9, 0xE2}},
    {4242, 1, kTitleSettingNone, 0, 8, {0x0B, 0x20, 0x48, 0x54, 0x89, 0x8B, 0x8D, 0x92}},
    {4243, 0, kTitleSettingNone, 0, 8, {0x78, 0x89, 0x8D, 0xAD, 0xBF, 0xDC, 0xE2, 0xEE}},
    {4244, 0, kTitleSettingNone, 0, 1, {0x08}},
    {4245, 1, kTitleSettingNone, 0, 11, {0x0A, 0x20, 0x48, 0x60, 0x68, 0x6B, 0x78, 0x8D, 0x9C, 0xA2, 0xA9}},
    {4246, 1, kTitleSettingNone, 0, 11, {0x0A, 0x20, 0x48, 0x60, 0x68, 0x6B, 0x78, 0x8D, 0x9C, 0xA2, 0xA9}},
    {4247, 1, kTitleSettingNone, 0, 11, {0x0A, 0x20, 0x48, 0x60, 0x68, 0x6B, 0x78, 0x8D, 0x9C, 0xA2, 0xA9}},
    {4248, 0, kTitleSettingNone, 0, 10, {0x20, 0x4C, 0x5C, 0x64, 0x78, 0x8D, 0x8F, 0x9D, 0xA5, 0xA9}},
    {4249, 0, kDmaPointerResetOff, 0, 0, {}},
    {4250, 0, kDmaPointerResetOff, 0, 0, {}},
    {4251, 0, kDmaPointerResetOff, 0, 0, {}},
    {4252, 0, kTitleSettingNone, 0, 2, {0x9C, 0xA9}},
    {4253, 0, kTitleSettingNone, 0, 2, {0x9C, 0xA9}},
    {4254, 0, kTitleSettingNone, 0, 2, {0x9C, 0xA9}},
    {4255, 0, kTitleSettingNone, 0, 1, {0x00}},
    {4256, 0, kTitleSettingNone, 0, 1, {0x00}},
    {4262, 0, kTitleSettingNone, 0, 2, {0x9F, 0xA2}},
    {4265, 1, kTitleSettingNone, 0, 0, {}},
    {4266, 1, kTitleSettingNone, 0, 0, {}},
    {4267, 1, kTitleSettingNone, 0, 0, {}},
    {4271, 1, kTitleSettingNone, 0, 3, {0x8D, 0x8F, 0xA9}},
    {4272, 1, kTitleSettingNone, 0, 2, {0x8D, 0x8F}},
    {4273, 1, kTitleSettingNone, 0, 3, {0x8D, 0x8F, 0xA9}},
    {4274, 1, kTitleSettingNone, 0, 2, {0x8D, 0x8F}},
    {4275, 1, kTitleSettingNone, 0, 2, {0x8D, 0x8F}},
    {4276, 0, kTitleSettingNone, 0, 2, {0x8D, 0xCE}},
    {4277, 0, kTitleSettingNone, 0, 1, {0xA9}},
    {4278, 0, kTitleSettingNone, 0, 3, {0xA5, 0xAC, 0xD0}},
    {4279, 0, kTitleSettingNone, 0, 3, {0xA5, 0xAC, 0xD0}},
    {4280, 0, kTitleSettingNone, 0, 4, {0xA5, 0xAC, 0xB7, 0xD0}},
    {4285, 0, kTitleSettingNone, 0, 1, {0xC2}},
    {4286, 0, kTitleSettingNone, 0, 1, {0xC2}},
    {4287, 0, kTitleSettingNone, 0, 1, {0xC2}},
    {4292, 0, kColourMathFixCleared, 0, 0, {}},
    {4293, 0, kColourMathFixCleared, 0, 0, {}},
    {4294, 0, kTitleSettingNone, 0, 1, {0x8D}},
    {4295, 0, kTitleSettingNone, 0, 3, {0x18, 0x8D, 0xC0}},
    {4296, 0, kTitleSettingNone, 0, 2, {0x8D, 0xC0}},
    {4297, 0, kTitleSettingNone, 0, 3, {0x18, 0x8D, 0xC0}},
    {4298, 0, kTitleSettingNone, 0, 1, {0x8E}},
    {4299, 0, kTitleSettingNone, 0, 1, {0x8E}},
    {4300, 0, kTitleSettingNone, 0, 1, {0x8E}},
    {4301, 0, kTitleSettingNone, 0, 1, {0xA2}},
    {4302, 0, kTitleSettingNone, 0, 1, {0xA2}},
    {4303, 0, kTitleSettingNone, 0, 1, {0xA2}},
    {4304, 0, kTitleSettingNone, 0, 1, {0x0A}},
    {4305, 0, kTitleSettingNone, 0, 1, {0x0A}},
    {4307, 0, kTitleSettingNone, 0, 2, {0x9C, 0xC2}},
    {4308, 0, kTitleSettingNone, 0, 4, {0x80, 0x85, 0x9C, 0xC2}},
    {4309, 0, kTitleSettingNone, 0, 2, {0x9C, 0xC2}},
    {4310, 0, kTitleSettingNone, 0, 8, {0x08, 0x78, 0x8D, 0x8F, 0x9F, 0xA2, 0xA7, 0xC2}},
    {4311, 0, kTitleSettingNone, 0, 8, {0x08, 0x78, 0x8D, 0x8F, 0x9F, 0xA2, 0xA7, 0xC2}},
    {4312, 0, kTitleSettingNone, 0, 8, {0x08, 0x78, 0x8D, 0x8F, 0x9F, 0xA2, 0xA7, 0xC2}},
    {4315, 0, kTitleSettingNone, 0, 1, {0x0A}},
    {4316, 0, kTitleSettingNone, 0, 12, {0x20, 0x4C, 0x60, 0x78, 0x85, 0x8D, 0x8E, 0xA2, 0xA5, 0xA7, 0xC2, 0xFA}},
    {4317, 0, kTitleSettingNone, 0, 12, {0x20, 0x4C, 0x60, 0x78, 0x85, 0x8D, 0x8E, 0xA2, 0xA5, 0xA7, 0xC2, 0xFA}},
    {4318, 0, kTitleSettingNone, 0, 12, {0x20, 0x4C, 0x60, 0x78, 0x85, 0x8D, 0x8E, 0xA2, 0xA5, 0xA7, 0xC2, 0xFA}},
    {4319, 0, kTitleSettingNone, 0, 4, {0x80, 0x9C, 0xE2, 0xFC}},
    {4320, 0, kTitleSettingNone, 0, 4, {0x80, 0x9C, 0xE2, 0xFC}},
    {4327, 0, kTitleSettingNone, 0, 7, {0x29, 0x78, 0x8C, 0x8D, 0xA9, 0xBD, 0xBF}},
    {4328, 0, kTitleSettingNone, 0, 7, {0x29, 0x78, 0x8C, 0x8D, 0xA9, 0xBD, 0xBF}},
    {4329, 0, kTitleSettingNone, 0, 2, {0x97, 0x9D}},
    {4334, 0, kTitleSettingNone, 0, 4, {0x64, 0x80, 0x9F, 0xA9}},
    {4335, 0, kTitleSettingNone, 0, 9, {0x18, 0x38, 0x78, 0x85, 0x8D, 0x9C, 0xA5, 0xA9, 0xDE}},
    {4336, 0, kTitleSettingNone, 0, 9, {0x18, 0x38, 0x78, 0x85, 0x8D, 0x9C, 0xA5, 0xA9, 0xDE}},
    {4338, 1, kTitleSettingNone, 0, 1, {0x9D}},
    {4339, 1, kTitleSettingNone, 0, 1, {0x9D}},
    {4342, 0, kTitleSettingNone, 0, 8, {0x20, 0x29, 0x6B, 0x78, 0x8F, 0xA9, 0xAD, 0xBF}},
    {4343, 1, kTitleSettingNone, 0, 1, {0xA9}},
    {4344, 0, kTitleSettingNone, 0, 2, {0x9F, 0xA9}},
    {4346, 0, kTitleSettingNone, 0, 3, {0x22, 0x85, 0xA2}},
    {4347, 0, kTitleSettingNone, 0, 4, {0x20, 0x78, 0x8F, 0xA9}},
    {4348, 0, kTitleSettingNone, 0, 4, {0x20, 0x78, 0x8F, 0xA9}},
    {4349, 0, kTitleSettingNone, 0, 3, {0x85, 0x8D, 0xC6}},
    {4350, 0, kTitleSettingNone, 0, 2, {0x85, 0x8D}},
    {4351, 0, kTitleSettingNone, 0, 2, {0xA9, 0xE2}},
    {4352, 0, kTitleSettingNone, 0, 3, {0xA9, 0xC9, 0xE2}},
    {4353, 0, kTitleSettingNone, 0, 16, {0x0C, 0x38, 0x4C, 0x5A, 0x60, 0x64, 0x6B, 0x78, 0x7A, 0x85, 0xA5, 0xB7, 0xB9, 0xBF, 0xC8, 0xF0}},
    {4354, 0, kTitleSettingNone, 0, 5, {0x60, 0x85, 0x8D, 0xA2, 0xE6}},
    {4355, 0, kTitleSettingNone, 0, 3, {0x60, 0x85, 0xA2}},
    {4356, 0, kTitleSettingNone, 0, 4, {0x60, 0x85, 0x8D, 0xA2}},
    {4357, 0, kTitleSettingNone, 0, 3, {0x60, 0x85, 0xA2}},
    {4358, 0, kTitleSettingNone, 0, 4, {0x60, 0x85, 0x8D, 0xA2}},
    {4361, 0, kTitleSettingNone, 0, 3, {0xA2, 0xA9, 0xE2}},
    {4362, 0, kTitleSettingNone, 0, 3, {0xA2, 0xA9, 0xE2}},
    {4363, 1, kTitleSettingNone, 0, 17, {0x20, 0x22, 0x40, 0x54, 0x5C, 0x60, 0x78, 0x7B, 0x8D, 0x99, 0xA7, 0xA9, 0xAA, 0xAD, 0xBF, 0xC2, 0xE8}},
    {4364, 1, kTitleSettingNone, 0, 17, {0x20, 0x22, 0x40, 0x54, 0x5C, 0x60, 0x78, 0x7B, 0x8D, 0x99, 0xA7, 0xA9, 0xAA, 0xAD, 0xBF, 0xC2, 0xE8}},
    {4365, 1, kTitleSettingNone, 0, 17, {0x20, 0x22, 0x40, 0x54, 0x5C, 0x60, 0x78, 0x7B, 0x8D, 0x99, 0xA7, 0xA9, 0xAA, 0xAD, 0xBF, 0xC2, 0xE8}},
    {4366, 0, kCgramKept, 0, 0, {}},
    {4367, 0, kTitleSettingNone, 0, 5, {0x78, 0x9F, 0xA9, 0xBF, 0xDA}},
    {4368, 0, kTitleSettingNone, 0, 10, {0x20, 0x5C, 0x60, 0x78, 0x80, 0x8D, 0x8F, 0x9F, 0xA0, 0xA9}},
    {4370, 0, kTitleSettingNone, 0, 7, {0x20, 0x22, 0x5C, 0x78, 0x8D, 0xC2, 0xE2}},
    {4371, 0, kTitleSettingNone, 0, 5, {0x40, 0x54, 0x80, 0x8D, 0xA9}},
    {4373, 0, kTitleSettingNone, 0, 3, {0xA2, 0xA9, 0xE2}},
    {4375, 0, kTitleSettingNone, 0, 7, {0x20, 0x22, 0x5C, 0x78, 0x8D, 0xC2, 0xE2}},
    {4376, 0, kTitleSettingNone, 0, 7, {0x20, 0x22, 0x5C, 0x78, 0x8D, 0xC2, 0xE2}},
    {4379, 0, kTitleSettingNone, 0, 5, {0x20, 0xA2, 0xA9, 0xAD, 0xF0}},
    {4381, 0, kTitleSettingNone, 0, 1, {0x9D}},
    {4382, 0, kTitleSettingNone, 0, 1, {0x80}},
    {4384, 0, kTitleSettingNone, 0, 1, {0xA9}},
    {4385, 0, kTitleSettingNone, 0, 1, {0xA9}},
    {4387, 0, kTitleSettingNone, 0, 1, {0x08}},
    {4388, 0, kTitleSettingNone, 0, 7, {0x29, 0x78, 0x8C, 0x8D, 0xA9, 0xBD, 0xBF}},
    {4390, 0, kTitleSettingNone, 0, 5, {0x4C, 0x8D, 0xA2, 0xA9, 0xAB}},
    {4391, 0, kTitleSettingNone, 0, 1, {0x29}},
    {4392, 0, kTitleSettingNone, 0, 1, {0x29}},
    {4393, 0, kTitleSettingNone, 0, 1, {0x29}},
    {4396, 0, kTitleSettingNone, 0, 4, {0x20, 0x22, 0x8D, 0xD8}},
    {4397, 0, kTitleSettingNone, 0, 15, {0x0A, 0x22, 0x48, 0x5C, 0x68, 0x6B, 0x78, 0x83, 0x8D, 0x8F, 0xA0, 0xA2, 0xA3, 0xA9, 0xAD}},
    {4405, 0, kTitleSettingNone, 0, 4, {0x80, 0x9C, 0xE2, 0xFC}},
    {4667, 0, kGraphicsCacheBoost, 0, 1, {0x00}},
    {4668, 0, kTitleSettingNone, 216, 1, {0x00}},
    {4669, 0, kTitleSettingNone, 534, 0, {}},
    {4670, 0, kGraphicsStartBoost, 0, 0, {}},
    {4674, 0, kGraphicsCacheBoost, 0, 1, {0x00}},
    {4675, 0, kTitleSettingNone, 534, 0, {}},
    {4676, 0, kGraphicsStartBoost, 0, 0, {}},
    {4677, 0, kTitleSettingNone, 216, 1, {0x00}},
};

// kFirstSlot and g_stepHandlers are sized from kTitleRowCount, so adding or removing a row without
// updating the header constant stops the build here.
static_assert(std::size(kTitleRows) == kTitleRowCount);

// Strictly ascending, which also rules out a duplicate title; findTitleRow's lower_bound needs
// sorted rows, and a duplicated title would leave its second row unreachable.
constexpr bool rowsAscending() {
    for (size_t i = 1; i < std::size(kTitleRows); ++i)
        if (kTitleRows[i - 1].title >= kTitleRows[i].title) return false;
    return true;
}
static_assert(rowsAscending(), "findTitleRow searches the rows by title");

// Index of each row's first variant slot; the slots of all rows are numbered 0-499 in row order.
constexpr std::array<uint16_t, kTitleRowCount + 1> kFirstSlot = [] {
    std::array<uint16_t, kTitleRowCount + 1> first{};
    // Prefix sums of variantCount: rows 4124-4128 have one variant each and take slots 0-4, so
    // 4134 starts at slot 5. The extra last entry holds the total.
    for (int i = 0; i < kTitleRowCount; ++i) first[i + 1] = uint16_t(first[i] + kTitleRows[i].variantCount);
    return first;
}();
// The total sizes g_variantHandlers, so every slot variantSlot returns lies inside that array.
static_assert(kFirstSlot[kTitleRowCount] == kTitleVariantCount);

// Sums the ownStep bytes, which only counts rows when each one is 0 or 1, as in every row listed;
// 19 rows have it set.
constexpr int countSteps() {
    int steps = 0;
    for (const TitleRow& row : kTitleRows) steps += row.ownStep;
    return steps;
}
static_assert(countSteps() == kTitleStepCount);

// One handler per variant slot. Static storage starts null, and a null entry makes titleVariant
// return its fallback.
CpuHandler g_variantHandlers[kTitleVariantCount];
// Indexed by row index, not by step number, so rows without their own step keep an entry that
// registerTitleStep never fills.
CpuHandler g_stepHandlers[kTitleRowCount];

int rowIndex(uint16_t title) {
    const TitleRow* row = findTitleRow(title);
    // Pointer difference gives the row's position in kTitleRows; -1 stands for a title the table
    // does not list.
    return row ? int(row - kTitleRows) : -1;
}

// The registry slot of (title, opcode), or -1.
int variantSlot(uint16_t title, uint8_t opcode) {
    const int index = rowIndex(title);
    if (index < 0) return -1;
    const TitleRow& row = kTitleRows[index];
    // The scan stops at variantCount because the unused tail of opcodes is zero-filled. Without
    // that limit a lookup of opcode $00 would match the padding. Example: title 4134 with $54 is
    // row 5, i 0, slot kFirstSlot[5] + 0 = 5.
    for (int i = 0; i < row.variantCount; ++i)
        if (row.opcodes[i] == opcode) return kFirstSlot[index] + i;
    return -1;
}

}  // namespace

// The span views the static array itself, so it stays valid for the whole run.
std::span<const TitleRow> titleRows() { return kTitleRows; }

const TitleRow* findTitleRow(uint16_t title) {
    const TitleRow* end = std::end(kTitleRows);
    const TitleRow* row =
        std::lower_bound(std::begin(kTitleRows), end, title, [](const TitleRow& r, uint16_t t) { return r.title < t; });
    return row != end && row->title == title ? row : nullptr;
}

bool registerTitleVariant(uint16_t title, uint8_t opcode, CpuHandler handler) {
    // Only (title, opcode) pairs the table lists get a slot. Registering again overwrites the
    // slot, and registering null empties it so lookups fall back again.
    const int slot = variantSlot(title, opcode);
    if (slot < 0) return false;
    g_variantHandlers[slot] = handler;
    return true;
}

bool registerTitleStep(uint16_t title, CpuHandler step) {
    const int index = rowIndex(title);
    // A listed title whose row has ownStep 0 is refused as well, so only rows with ownStep set can
    // ever hold a step.
    if (index < 0 || !kTitleRows[index].ownStep) return false;
    g_stepHandlers[index] = step;
    return true;
}

CpuHandler titleVariant(uint16_t title, uint8_t opcode, CpuHandler fallback) {
    const int slot = variantSlot(title, opcode);
    // The fallback comes back both for pairs the table does not list and for listed pairs that
    // nothing has registered yet.
    return slot >= 0 && g_variantHandlers[slot] ? g_variantHandlers[slot] : fallback;
}

CpuHandler titleStep(uint16_t title, CpuHandler fallback) {
    const int index = rowIndex(title);
    // ownStep is not checked here, because registerTitleStep keeps every row without ownStep null,
    // so those titles always get the fallback.
    return index >= 0 && g_stepHandlers[index] ? g_stepHandlers[index] : fallback;
}

// Afterwards every lookup returns its fallback until the per-title code registers its handlers
// again; the table itself is constant and stays unchanged.
void clearTitleRegistry() {
    std::fill(std::begin(g_variantHandlers), std::end(g_variantHandlers), nullptr);
    std::fill(std::begin(g_stepHandlers), std::end(g_stepHandlers), nullptr);
}

}  // namespace KMRD
