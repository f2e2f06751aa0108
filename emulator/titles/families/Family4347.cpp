// Family 4347 (titles 4347 and 4348; triggers in the 23-bit form): one body per opcode for both
// titles, which differ in their hook addresses only. File-local names live in the family's namespace:
// the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4347.h"

#include <algorithm>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4347 {

constexpr uint32_t kResetSei = 0x008000;
constexpr int32_t kTimerFrames = 11, kTimerCap = 60;
constexpr int32_t kResetStrength = 31;
constexpr int32_t kOverlapFrames = 9, kOverlapStrength = 4;
constexpr int32_t kStoreFrames = 2, kStoreStrength = 5;

void startFlash(TitleHookState& hooks, int32_t frames, int32_t strength) {
    hookStore(hooks.t4347_flashCountdown, frames);
    hookStore(hooks.t4347_flashStrength, strength);
}

// One timer's site: it starts at 11, and when it or the other one was still running the stronger
// filter follows for nine frames.
void timerSite(TitleHookState& hooks, int32_t& timer, int32_t other) {
    const int32_t old = timer;
    timer = kTimerFrames;
    if (old != 0 || other != 0) startFlash(hooks, kOverlapFrames, kOverlapStrength);
}

// The timer sites of one instruction kind: the LDA # pair or the JSR abs pair.
[[gnu::always_inline]] inline void timerSites(CPU& cpu, uint32_t siteA, uint32_t siteB) {
    TitleHookState& hooks = cpu.system().titleHooks;
    if (at23(cpu, siteA))
        timerSite(hooks, hooks.t4347_timerA, hooks.t4347_timerB);
    else if (at23(cpu, siteB))
        timerSite(hooks, hooks.t4347_timerB, hooks.t4347_timerA);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    timerSites(cpu, addr4347_timerASite, addr4347_timerBSite);
    defaultBody<0xA9>(cpu);
}

// The tick comes before the site tests.
template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutine(CPU& cpu) {
    if (at23(cpu, addr4347_timerTick)) n4347_TickTimers(cpu);
    timerSites(cpu, addr4347_timerASiteCall, addr4347_timerBSiteCall);
    defaultBody<0x20>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    if (at23(cpu, kResetSei)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        startFlash(hooks, 0, kResetStrength);
        hooks.t4347_timerA = hooks.t4347_timerB = 0;
    }
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeLong(CPU& cpu) {
    if (at23(cpu, addr4347_storeSite) && (cpu.y == 2 || cpu.y == 4))
        startFlash(cpu.system().titleHooks, kStoreFrames, kStoreStrength);
    defaultBody<0x8F>(cpu);
}

void storeAddresses(uint16_t title) {
    const bool first = title == 4347;
    addr4347_timerASite = first ? 0x01A860 : 0x01A939;
    addr4347_timerBSite = first ? 0x01A913 : 0x01A9EC;
    addr4347_timerASiteCall = first ? 0x01A88C : 0x01A965;
    addr4347_timerBSiteCall = first ? 0x01A93F : 0x01AA18;
    addr4347_timerTick = first ? 0x01A6C3 : 0x01A79C;
    addr4347_storeSite = first ? 0x00A0E8 : 0x00A0ED;
}

int32_t tickedTimer(int32_t timer) { return std::clamp(timer - 1, 0, kTimerCap); }

}  // namespace family4347

void n4347_TickTimers(CPU& cpu) {
    TitleHookState& hooks = cpu.system().titleHooks;
    hooks.t4347_timerA = family4347::tickedTimer(hooks.t4347_timerA);
    hooks.t4347_timerB = family4347::tickedTimer(hooks.t4347_timerB);
}

}  // namespace KMRD::titles

#define FAMILY4347_VARIANTS(title)                                                  \
    KMRD_TITLE_VARIANT(20, title, KMRD::titles::family4347::jumpToSubroutine)       \
    KMRD_TITLE_VARIANT(78, title, KMRD::titles::family4347::setInterruptDisable)    \
    KMRD_TITLE_VARIANT(8F, title, KMRD::titles::family4347::storeLong)              \
    KMRD_TITLE_VARIANT(A9, title, KMRD::titles::family4347::loadImmediate)
FAMILY4347_VARIANTS(4347)
FAMILY4347_VARIANTS(4348)
#undef FAMILY4347_VARIANTS

namespace KMRD::titles {

namespace family4347 {
#define FAMILY4347_ROWS(title) \
    KMRD_VARIANT_ROW(20, title), KMRD_VARIANT_ROW(78, title), KMRD_VARIANT_ROW(8F, title), KMRD_VARIANT_ROW(A9, title)
constexpr TitleVariantRow kVariants[] = {FAMILY4347_ROWS(4347), FAMILY4347_ROWS(4348)};
#undef FAMILY4347_ROWS
constexpr TitleAddressRow kAddresses[] = {{4347, 4348, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4347

extern const TitleFamily kTitleFamily4347 = {family4347::registerFamily, family4347::kAddresses};

}  // namespace KMRD::titles
