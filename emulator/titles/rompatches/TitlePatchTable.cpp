#include "emulator/titles/rompatches/TitlePatchTable.h"

#include <algorithm>
#include <vector>

#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD {

namespace {

// The rows of every data file, in title order.
const std::vector<TitlePatches>& programTable() {
    static const std::vector<TitlePatches> rows = [] {
#define TITLE_GROUP(name) titledata::name(),
        const std::span<const TitlePatches> groups[] = {
#include "emulator/titles/rompatches/data/TitleGroups.inc"
        };
#undef TITLE_GROUP
        std::vector<TitlePatches> all;
        for (std::span<const TitlePatches> group : groups) all.insert(all.end(), group.begin(), group.end());
        std::ranges::sort(all, {}, &TitlePatches::title);
        return all;
    }();
    return rows;
}

bool g_overridden = false;
std::span<const TitlePatches> g_override;

}  // namespace

std::span<const TitlePatches> titlePatchTable() {
    return g_overridden ? g_override : std::span<const TitlePatches>(programTable());
}

std::span<const PatchStep> patchStepsOf(uint32_t title) {
    for (const TitlePatches& row : titlePatchTable())
        if (row.title == title) return row.steps;
    return {};
}

void overrideTitlePatchTable(std::span<const TitlePatches> table) {
    g_override = table;
    g_overridden = true;
}

void restoreTitlePatchTable() {
    g_overridden = false;
    g_override = {};
}

}  // namespace KMRD
