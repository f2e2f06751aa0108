/*
 * Rebuilds what a state load leaves stale, in a fixed order: the picture unit first, then the
 * audio read index, the pad registers and the DSP, and last a request to clear the lqphoto output.
 */
#include "emulator/shell/state/StateLoad.h"

#include <atomic>

#include "emulator/cpu/System.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"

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
    // $4200 from the enable bytes it was split into, $4201 from the I/O port byte.
    const uint8_t nmiTimerPad = uint8_t((system.nmiEnable ? 0x80 : 0) | (system.vTimerIrqEnable ? 0x20 : 0) |
                                        (system.hTimerIrqEnable ? 0x10 : 0) | (system.autoJoypadEnable ? 0x01 : 0));
    // Going through write8 lets the bus handlers act on each value. With NMI and the vertical
    // timer enabled and the others off, $4200 gets 0xA0.
    system.write8(0, 0x4016, last4016);
    system.write8(0, 0x4200, nmiTimerPad);
    system.write8(0, 0x4201, system.ioPort);
}

void stepAudioReadIndex(uint16_t& index) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Adds 1, then clears bits 0 and 15: 5 becomes 6, 6 stays 6, and 32,767 wraps to 0.
    index = uint16_t((index + 1) & 0x7FFE);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void afterStateLoad(KMRD::System& system, bool quickSave, bool padDirect) {
    KMRD::KPPU::afterStateLoad(system.ppu, quickSave ? KMRD::KPPU::StateSource::QuickSave
                                                     : KMRD::KPPU::StateSource::StateSaver);
    stepAudioReadIndex(system.audio.dsp.ringRead);
    restorePadRegisters(system, padDirect);
    system.audio.dsp.afterStateLoad();
    lqphoto::requestClearOutput();
}

} // namespace stateload
