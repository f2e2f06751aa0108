#include "emulator/shell/state/StateLoad.h"

#include "emulator/cpu/System.h"
#include "emulator/shell/KMRDEmu.h"

namespace stateload {

void restorePadRegisters(KMRD::System& system, bool direct) {
    const uint8_t last4016 = system.last4016, last4200 = system.last4200, last4201 = system.last4201;
    if (direct) {
        KMRD_controller* controller =
            KMRDEmuCore::s_instance != nullptr ? KMRDEmuCore::s_instance->controller : nullptr;
        if (controller == nullptr) return;
        controller->write4016(last4016);
        controller->write4200(last4200);
        controller->write4201(last4201);
        return;
    }
    system.write8(0, 0x4016, last4016);
    system.write8(0, 0x4200, last4200);
    system.write8(0, 0x4201, last4201);
}

void afterStateLoad(KMRD::System& system, bool quickSave, bool padDirect) {
    KMRD::KPPU::afterStateLoad(system.ppu, quickSave ? KMRD::KPPU::StateSource::QuickSave
                                                     : KMRD::KPPU::StateSource::StateSaver);
    system.audio.dsp.afterStateLoad();
    restorePadRegisters(system, padDirect);
}

} // namespace stateload
