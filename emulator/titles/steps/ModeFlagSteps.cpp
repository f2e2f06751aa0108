// Titles 4271-4275: three mode flags (flash scene, colour filter, held flash) switched on and off as
// the CPU reaches the game's addresses; the flash compensation and the titles' fixed-colour filter
// read them. No address belongs to two rules, so one case per address is the rules applied in their
// order.

#include "emulator/titles/steps/StepFunctions.h"

namespace KMRD::titles::steps {
namespace {

constexpr uint32_t kWorkRamHoldByte = 0xE694;  // $7E:E694
constexpr uint8_t kHoldByteOn = 11;
constexpr uint8_t kHoldByteOff = 15;

// The three flags off. The data index stays.
inline void clearModeFlags(TitleHookState& hooks) {
    hookStore(hooks.t4271_flashScene, 0);
    hooks.t4271_filterOn = 0;
    hookStore(hooks.t4271_flashHold, 0);
}

// All eight bytes of the group, spares included.
inline void clearModeGroup(TitleHookState& hooks) {
    clearModeFlags(hooks);
    hooks.t4271_spareA[0] = hooks.t4271_spareA[1] = 0;
    hooks.t4271_dataIndex = 0;
    hooks.t4271_spareB[0] = hooks.t4271_spareB[1] = 0;
}

inline void applyModeFlagRules(System& sys, uint32_t address) {
    TitleHookState& hooks = sys.titleHooks;
    switch (address) {
        case 0xC10010:  // the whole group starts over
            clearModeGroup(hooks);
            break;
        case 0x008988:
        case 0xC08988:  // flash scene on
            if (hookLoad(hooks.t4271_flashScene) == 0) {
                hooks.t4271_filterOn = 0;
                hookStore(hooks.t4271_flashHold, 0);
                hookStore(hooks.t4271_flashScene, 1);
            }
            break;
        case 0x0089EE:
        case 0x01FD54:
        case 0xC089EE:
        case 0xC1FD54:  // flash scene off
            if (hookLoad(hooks.t4271_flashScene) == 1) clearModeFlags(hooks);
            break;
        case 0x01ED46:  // filter on
            if (hooks.t4271_filterOn == 0) {
                hookStore(hooks.t4271_flashScene, 0);
                hookStore(hooks.t4271_flashHold, 0);
                hooks.t4271_dataIndex = 0;
                hooks.t4271_filterOn = 1;
            }
            break;
        case 0x01ED5A:  // filter off
            if (hooks.t4271_filterOn == 1) clearModeFlags(hooks);
            break;
        case 0xC293A9:  // held flash on
            if (hookLoad(hooks.t4271_flashHold) == 0 && sys.workRam[kWorkRamHoldByte] == kHoldByteOn) {
                hookStore(hooks.t4271_flashScene, 0);
                hooks.t4271_filterOn = 0;
                hookStore(hooks.t4271_flashHold, 1);
            }
            break;
        case 0xC29575:  // held flash off
            if (hookLoad(hooks.t4271_flashHold) == 1 && sys.workRam[kWorkRamHoldByte] == kHoldByteOff)
                clearModeFlags(hooks);
            break;
        default:
            break;
    }
}

template <unsigned Title>
KMRD_VARIANT_BODY modeFlagStep(CPU& cpu) {
    if (cpu.halted) return;
    applyModeFlagRules(cpu.system(), nextInstruction(cpu));
    fetchAndDispatch(cpu);
}

}  // namespace
}  // namespace KMRD::titles::steps

KMRD_TITLE_STEP(4271, KMRD::titles::steps::modeFlagStep)
KMRD_TITLE_STEP(4272, KMRD::titles::steps::modeFlagStep)
KMRD_TITLE_STEP(4273, KMRD::titles::steps::modeFlagStep)
KMRD_TITLE_STEP(4274, KMRD::titles::steps::modeFlagStep)
KMRD_TITLE_STEP(4275, KMRD::titles::steps::modeFlagStep)

namespace KMRD::titles {

namespace {
constexpr TitleStepRow kModeFlagStepRows[] = {KMRD_STEP_ROW(4271), KMRD_STEP_ROW(4272), KMRD_STEP_ROW(4273),
                                              KMRD_STEP_ROW(4274), KMRD_STEP_ROW(4275)};
}  // namespace

std::span<const TitleStepRow> modeFlagStepRows() { return kModeFlagStepRows; }

}  // namespace KMRD::titles
