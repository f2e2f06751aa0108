#pragma once
// The data files' functions (TitleGroups.inc), each handing out the rows of its titles. A new file
// adds one line there.

#include <span>

#include "emulator/titles/rompatches/PatchOperation.h"

namespace KMRD::titledata {

#define TITLE_GROUP(name) std::span<const TitlePatches> name();
#include "emulator/titles/rompatches/data/TitleGroups.inc"
#undef TITLE_GROUP

}  // namespace KMRD::titledata
