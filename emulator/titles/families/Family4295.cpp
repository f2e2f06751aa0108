// Family 4295 (titles 4295, 4296, 4297): variants with no condition of their own, each its opcode's
// default; the titles' own behaviour is in their flash-compensation settings. Registered so that
// every slot of the title table has its handler.
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles::family4295 {

template <uint8_t Opcode> struct AsDefault {
    template <unsigned Title> [[gnu::always_inline]] static inline void body(CPU& cpu) {
        defaultBody<Opcode>(cpu);
    }
};

} // namespace KMRD::titles::family4295

KMRD_TITLE_VARIANT(18, 4295, KMRD::titles::family4295::AsDefault<0x18>::body)
KMRD_TITLE_VARIANT(8D, 4295, KMRD::titles::family4295::AsDefault<0x8D>::body)
KMRD_TITLE_VARIANT(C0, 4295, KMRD::titles::family4295::AsDefault<0xC0>::body)
KMRD_TITLE_VARIANT(8D, 4296, KMRD::titles::family4295::AsDefault<0x8D>::body)
KMRD_TITLE_VARIANT(C0, 4296, KMRD::titles::family4295::AsDefault<0xC0>::body)
KMRD_TITLE_VARIANT(18, 4297, KMRD::titles::family4295::AsDefault<0x18>::body)
KMRD_TITLE_VARIANT(8D, 4297, KMRD::titles::family4295::AsDefault<0x8D>::body)
KMRD_TITLE_VARIANT(C0, 4297, KMRD::titles::family4295::AsDefault<0xC0>::body)

namespace KMRD::titles {

namespace family4295 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(18, 4295), KMRD_VARIANT_ROW(8D, 4295), KMRD_VARIANT_ROW(C0, 4295),
    KMRD_VARIANT_ROW(8D, 4296), KMRD_VARIANT_ROW(C0, 4296), KMRD_VARIANT_ROW(18, 4297),
    KMRD_VARIANT_ROW(8D, 4297), KMRD_VARIANT_ROW(C0, 4297),
};
void registerFamily() {
    registerVariants(kVariants);
}
} // namespace family4295

extern const TitleFamily kTitleFamily4295 = {family4295::registerFamily, {}};

} // namespace KMRD::titles
