// Family 4381 (title 4381): its own STA abs,X, the default in every respect; the row keeps the title
// table complete. File-local names live in the family's namespace: the sources of kmrd_titles share
// compile batches.
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles::family4381 {

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsoluteX(CPU& cpu) {
    defaultBody<0x9D>(cpu);
}

}  // namespace KMRD::titles::family4381

KMRD_TITLE_VARIANT(9D, 4381, KMRD::titles::family4381::storeAbsoluteX)

namespace KMRD::titles {

namespace family4381 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(9D, 4381)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4381

extern const TitleFamily kTitleFamily4381 = {family4381::registerFamily, {}};

}  // namespace KMRD::titles
