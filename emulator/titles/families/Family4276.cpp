// Title 4276: a timer value forced at one store, and a work-RAM flag raised once the timer has been
// found run out twice in a row. File-local names live in the family's namespace: the sources of
// kmrd_titles share compile batches.
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles::family4276 {

// 23-bit form.
constexpr uint32_t kTimerStore = 0x00F5B6;  // STA a
constexpr uint32_t kTimerCount = 0x00F5CA;  // DEC a
constexpr uint16_t kForcedTimer = 0x0050;
constexpr int16_t kTimerForced = 0x7FFF;    // t4276_lastTimer after the forced store: not yet run out
constexpr uint32_t kTimerWord = 0x04F0;
constexpr uint32_t kFlagLow = 0x0900, kFlagHigh = 0x0901;

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    if (at23(cpu, kTimerStore)) {
        cpu.a = kForcedTimer;
        cpu.system().titleHooks.t4276_lastTimer = kTimerForced;
    }
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY decrementAbsolute(CPU& cpu) {
    if (at23(cpu, kTimerCount)) {
        System& sys = cpu.system();
        const uint16_t timer = uint16_t(sys.workRam[kTimerWord] | sys.workRam[kTimerWord + 1] << 8);
        int16_t& last = sys.titleHooks.t4276_lastTimer;
        if (timer == 0 && last == 0) {
            sys.workRam[kFlagHigh] = 0;
            sys.workRam[kFlagLow] = 1;
        }
        last = int16_t(timer);
    }
    defaultBody<0xCE>(cpu);
}

}  // namespace KMRD::titles::family4276

KMRD_TITLE_VARIANT(8D, 4276, KMRD::titles::family4276::storeAbsolute)
KMRD_TITLE_VARIANT(CE, 4276, KMRD::titles::family4276::decrementAbsolute)

namespace KMRD::titles {

namespace family4276 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(8D, 4276), KMRD_VARIANT_ROW(CE, 4276)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4276

extern const TitleFamily kTitleFamily4276 = {family4276::registerFamily, {}};

}  // namespace KMRD::titles
