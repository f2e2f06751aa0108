// General DMA and HDMA through the byte moves shared with the test fakes.
#include "emulator/standins/DmaByteMoves.h"

namespace KMRD {

void System::doMDMA_(int channel) { dmamoves::generalTransfer(*this, channel); }
int System::doHDMA_(int channel) { return dmamoves::hdmaLine(*this, channel); }
int System::fetchHDMAEntry(DmaChannel& channel) { return dmamoves::hdmaFetch(*this, channel); }

}  // namespace KMRD
