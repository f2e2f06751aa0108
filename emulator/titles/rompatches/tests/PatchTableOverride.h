#pragma once
// Tests give titles patch lists of their own for the life of one object.

#include <span>

#include "emulator/titles/rompatches/TitlePatchTable.h"

namespace KMRD::testing {

class PatchTableOverride {
public:
    explicit PatchTableOverride(std::span<const TitlePatches> table) { overrideTitlePatchTable(table); }
    ~PatchTableOverride() { restoreTitlePatchTable(); }
    PatchTableOverride(const PatchTableOverride&) = delete;
    PatchTableOverride& operator=(const PatchTableOverride&) = delete;
};

}  // namespace KMRD::testing
