// General DMA and HDMA for tests of the console core: the shared byte moves, every call recorded.

#include <string>

#include "emulator/cpu/System.h"
#include "emulator/stubs/DmaByteMoves.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD {

void System::doMDMA_(int channel) {
    fakes::FakeLog::call("System::doMDMA_(" + std::to_string(channel) + ")");
    dmamoves::generalTransfer(*this, channel);
}

int System::doHDMA_(int channel) {
    fakes::FakeLog::call("System::doHDMA_(" + std::to_string(channel) + ")");
    return dmamoves::hdmaLine(*this, channel);
}

int System::fetchHDMAEntry(DmaChannel& channel) {
    fakes::FakeLog::call("System::fetchHDMAEntry(" + std::to_string(&channel - dmaChannels) + ")");
    return dmamoves::hdmaFetch(*this, channel);
}

}  // namespace KMRD
