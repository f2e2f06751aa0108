#include "emulator/titles/rompatches/TitlePatchTable.h"

#include <array>

namespace KMRD {

namespace {

// One row per patched title, in title order.
constexpr std::array<TitlePatches, 0> kTitlePatches{};

std::span<const TitlePatches> g_table = kTitlePatches;

}  // namespace

std::span<const TitlePatches> titlePatchTable() {
    return g_table;
}

std::span<const PatchStep> patchStepsOf(uint32_t title) {
    for (const TitlePatches& row : g_table)
        if (row.title == title) return row.steps;
    return {};
}

void overrideTitlePatchTable(std::span<const TitlePatches> table) {
    g_table = table;
}

void restoreTitlePatchTable() {
    g_table = kTitlePatches;
}

}  // namespace KMRD
