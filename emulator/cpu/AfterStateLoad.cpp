// What follows every state load: the state the console record derives from what was loaded is
// rebuilt, and the pad registers go back to the controller. Before every save, what is kept lazily
// is written out.

#include <atomic>

#include "emulator/accelerator/AcceleratorSaveFields.h"
#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/KMRDEmu.h"

namespace KMRD {

void System::restorePadRegisters(int direct) {
    if (direct) {
        KMRD_controller* controller = KMRDEmuCore::s_instance ? KMRDEmuCore::s_instance->controller : nullptr;
        if (controller == nullptr) return;
        controller->write4016(last4016);
        controller->write4200(last4200);
        controller->write4201(last4201);
        return;
    }
    const uint8_t nmiTimerPad = uint8_t((nmiEnable ? 0x80 : 0) | (vTimerIrqEnable ? 0x20 : 0) |
                                        (hTimerIrqEnable ? 0x10 : 0) | (autoJoypadEnable ? 0x01 : 0));
    const uint8_t port = ioPort;
    write8(0, 0x4016, last4016);
    write8(0, 0x4200, nmiTimerPad);
    write8(0, 0x4201, port);
}

void System::beforeStateSave() {
    KPPU::refreshLayerPointers(ppu);
    ppu.nFrameVisibleLines = uint16_t(KPPU::frameVisibleLines(ppu));
    audio.dsp.materialiseQueue();
    audio.dsp.rebaseRenderedSamples();
}

void System::afterStateLoad(int quickSave, int padDirect) {
    // The base events' positions have one correct value, the title's, and so has the target of a
    // pending base event: a stream written before the title's timing table changed still loads.
    placeLineEvents();
    if (eventKind == Refresh || eventKind == Hdma || eventKind == EndOfLine) eventTarget = eventPosition[eventKind];
    // Colour copies, colour maths, tile caches, sprites, the smoothing titles' line history,
    // character bases and the frame ring.
    KPPU::afterStateLoad(ppu, quickSave ? KPPU::StateSource::QuickSave : KPPU::StateSource::StateSaver);

    // The audio callback moves the read index too: an odd index goes to the next even position.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    audio.dsp.storeRingRead(uint16_t((audio.dsp.loadRingRead() + 1) & 0x7FFE));
    std::atomic_thread_fence(std::memory_order_seq_cst);

    // A restored window may start at any byte of the cartridge-RAM buffer where 8 KiB fit: back onto
    // the block of BW-RAM it lies in, where the window map would have put it. The accelerator's width
    // mode follows its restored flags.
    if (kx1.bwram != nullptr) {
        const auto blockOf = [&](const uint8_t* window) {
            return kx1.windowBlock(uint32_t(reinterpret_cast<uintptr_t>(window) - reinterpret_cast<uintptr_t>(kx1.bwram)) >> 13);
        };
        kx1.cpuWindow = blockOf(kx1.cpuWindow);
        kx1.kx1Window = blockOf(kx1.kx1Window);
    }
    recomputeAcceleratorModes(kx1);
    // Neither format holds the program word's carry byte above PBR and PC: 0, as after any jump.
    programCounter &= 0x00FFFFFFu;
    // Both processors' direct-page penalties follow the restored D; a stream's own are never used.
    recomputeDirectPenalties();
    recomputeAcceleratorPenalties(kx1);

    restorePadRegisters(padDirect);
    // The DSP decodes each voice's sample block when it reaches it and keeps no cached block
    // address, so there is no per-voice cache to invalidate here.
    audio.dsp.afterStateLoad();
    // The command coprocessor's counters back into the ranges its port produces.
    g_commandCoprocessor.limitRestoredState();
    if (s_clearOutputHook != nullptr) s_clearOutputHook();
}

}  // namespace KMRD
