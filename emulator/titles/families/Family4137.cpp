// Family 4137 (one title): family 4134's rewrites, at its own moves and with its own tables
// (Family4134.h). File-local names live in the family's namespace.
#include "emulator/titles/families/Family4134.h"

namespace KMRD::titles::family4137 {

constexpr BlockMoveSites kSites = {0x0592E3, 0x059308, family4137Tables};

template <unsigned Title>
KMRD_VARIANT_BODY blockMove(CPU& cpu) {
    blockMoveWithRewrites(cpu, kSites);
}

}  // namespace KMRD::titles::family4137

KMRD_TITLE_VARIANT(54, 4137, KMRD::titles::family4137::blockMove)

namespace KMRD::titles {

namespace family4137 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(54, 4137)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4137

extern const TitleFamily kTitleFamily4137 = {family4137::registerFamily, {}};

}  // namespace KMRD::titles
