// The frame counter of the six-frame line history, shared by the frame runner and the smoothing.
#include "emulator/ppu/FixedColourSmoothing.h"

namespace KMRD {

uint32_t g_lineHistoryFrame = 0;

} // namespace KMRD
