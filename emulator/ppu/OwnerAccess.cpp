// The few fields of the console record that the picture unit reads.
#include "emulator/cpu/System.h"
#include "emulator/ppu/PpuInternal.h"

namespace KMRD::ppu {

uint8_t workRamByte(const KPPU& k, uint32_t address) {
    if (!k.pSystem) return 0;
    return k.pSystem->workRam[address % System::kWorkRamSize];
}

} // namespace KMRD::ppu
