// The host memory the DMA block paths and HDMA read from, and the per-title data tables.
#include <algorithm>

#include "emulator/ppu/Dma.h"

namespace KMRD::dma {

bool g_forceGeneralLoop = false;
ScreenPatchData g_screenPatch{};
CgData g_cgData{};

HostRun hostRun(System& sys, uint8_t bank, uint16_t address) {
    const uint8_t* data = sys.hostPointer(bank, address);
    if (!data) return {nullptr, 0};
    uint32_t bytes = 0x1000u - (address & 0xFFFu);
    // The accelerator's windows map less than a page, or mirror inside it.
    switch (sys.pages.read[pageIndex(bank, address)]) {
        case kPageAcceleratorIram: bytes = std::min(bytes, 0x800u - (address & 0x7FFu)); break;
        case kPageAcceleratorRamWindow: bytes = std::min(bytes, 0x2000u - (address & 0x1FFFu)); break;
        case kPageCartRam256KWindow:
            bytes = std::min(bytes, sys.cartridgeRamMask + 1 - uint32_t(data - sys.cartridgeRam));
            break;
        default: break;
    }
    return {data, bytes};
}

}  // namespace KMRD::dma
