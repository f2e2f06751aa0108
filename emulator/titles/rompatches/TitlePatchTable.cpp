/*
 * Holds the table patchStepsOf searches: the program's rows, set during static initialisation, or
 * a test's span until restoreTitlePatchTable.
 */
#include "emulator/titles/rompatches/TitlePatchTable.h"

namespace KMRD {

namespace titledata {
std::span<const TitlePatches> zephyrunTitles();
}  // namespace titledata

namespace {

// One row per patched title, in title order.
std::span<const TitlePatches> programTable() {
    return titledata::zephyrunTitles();
}

std::span<const TitlePatches> g_table = programTable();

}  // namespace

std::span<const TitlePatches> titlePatchTable() {
    return g_table;
}

std::span<const PatchStep> patchStepsOf(uint32_t title) {
    // Linear search; the first row with the title wins.
    for (const TitlePatches& row : g_table)
        if (row.title == title) return row.steps;
    return {};
}

void overrideTitlePatchTable(std::span<const TitlePatches> table) {
    // Only the span is stored, so the caller's rows must outlive its use.
    g_table = table;
}

void restoreTitlePatchTable() {
    g_table = programTable();
}

}  // namespace KMRD
