// Recording fakes of general DMA and HDMA, which the picture unit's folder builds.

#include <string>

#include "emulator/cpu/System.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD {

void System::doMDMA_(int channel) { fakes::FakeLog::call("System::doMDMA_(" + std::to_string(channel) + ")"); }

int System::doHDMA_(int channel) {
    fakes::FakeLog::call("System::doHDMA_(" + std::to_string(channel) + ")");
    return fakes::FakeLog::callResult;
}

int System::fetchHDMAEntry(DmaChannel& channel) {
    fakes::FakeLog::call("System::fetchHDMAEntry(" + std::to_string(&channel - dmaChannels) + ")");
    return fakes::FakeLog::callResult;
}

}  // namespace KMRD
