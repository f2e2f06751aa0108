// General DMA and HDMA for tests of the console core: the shared byte moves, every call recorded.

#include "emulator/cpu/System.h"
#include "emulator/stubs/DmaByteMoves.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD {

void System::doMDMA_(int channel) {
    fakes::recordCall("System::doMDMA_(%d)", channel);
    dmamoves::generalTransfer(*this, channel);
}

int System::doHDMA_(int channel) {
    fakes::recordCall("System::doHDMA_(%d)", channel);
    return dmamoves::hdmaLine(*this, channel);
}

int System::fetchHDMAEntry(DmaChannel& channel) {
    fakes::recordCall("System::fetchHDMAEntry(%d)", int(&channel - dmaChannels));
    return dmamoves::hdmaFetch(*this, channel);
}

}  // namespace KMRD
