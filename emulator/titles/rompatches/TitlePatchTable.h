#pragma once
// The table of patched titles: each row names a title's steps (their data lies in data/). A title
// without a row gets no patch.

#include <cstdint>
#include <span>

#include "emulator/titles/rompatches/PatchOperation.h"

namespace KMRD {

std::span<const TitlePatches> titlePatchTable();
// The steps of `title`; empty when it has none.
std::span<const PatchStep> patchStepsOf(uint32_t title);

// Tests: lists of their own in place of the program's table, until restoreTitlePatchTable.
void overrideTitlePatchTable(std::span<const TitlePatches> table);
void restoreTitlePatchTable();

}  // namespace KMRD
