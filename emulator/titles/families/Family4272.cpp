// Title 4272: family 4271's filtered store in its own form and the skipped long stores it shares
// with 4274 (Family4271.h).
#include "emulator/titles/families/Family4271.h"

KMRD_TITLE_VARIANT(8D, 4272, KMRD::titles::family4271::filteredStoreAbsolute)
KMRD_TITLE_VARIANT(8F, 4272, KMRD::titles::family4271::skippedStoreLong)

namespace KMRD::titles {

namespace family4272 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(8D, 4272), KMRD_VARIANT_ROW(8F, 4272)};
constexpr TitleAddressRow kAddresses[] = {{4272, 4272, setTitleHookAddresses4272}};
// The step function (the mode flags) is registered with the others.
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4272

extern const TitleFamily kTitleFamily4272 = {family4272::registerFamily, family4272::kAddresses};

}  // namespace KMRD::titles
