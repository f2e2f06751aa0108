// Title 4139 (RomPatches_Quillomar): for the flash filters only, the 62 bytes of the flash animation
// at $15:805D. Placeholder bytes of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4139 {

constexpr auto kFlashAnimation = placeholderPair<62>(0xA805D);
constexpr PatchOperation kFlash[] = {block(0xA805D, kFlashAnimation)};

constexpr PatchStep kSteps[] = {{kTarzicSet, kFlash}};

constexpr TitlePatches kTitles[] = {{4139, kSteps}};

}  // namespace rows4139

std::span<const TitlePatches> titles4139() {
    return rows4139::kTitles;
}

}  // namespace KMRD::titledata
