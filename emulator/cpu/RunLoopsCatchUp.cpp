// The catch-up at the end of a general DMA: the transfer charged its whole time at once, so the
// events that fell due meanwhile run now, each after the sound CPU has caught up with it, and then
// the accelerator follows the main CPU's counter.

#include "emulator/cpu/RunLoops.h"

namespace KMRD {

void KX1_CPU65816<KX1Core>::exec(System& sys) {
    while (sys.cycles >= sys.eventTarget) {
        runloop::catchUpSound(sys);
        sys.lineEvent();
    }
    sys.now = sys.cycles;
    KX1& k = sys.kx1;
    if (!System::s_load.acceleratorFitted || k.held) return;
    const uint16_t title = System::s_load.titleNumber;
    if (title >= 4255 && title <= 4257) {
        // These titles run the accelerator in step with the transfer; the others only move its clock.
        while (!k.held && k.cycles <= sys.cycles) runloop::stepAccelerator(k);
    } else if (k.cycles < sys.cycles) {
        k.cycles = sys.cycles;
    }
}

}  // namespace KMRD
