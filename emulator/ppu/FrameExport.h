// Export of the newest complete frame as 32-bit pixels (memory order R, G, B, A). Runs on the
// thread that presents frames; the emulator object's ExportFrame forwards here.
#pragma once

#include <cstdint>

#include "emulator/ppu/KPPU.h"

namespace KMRD {

// Writes nVisibleLines lines of scale x 256 pixels (scale 1 or 2) into `out`. Writes nothing while
// the picture is interlaced. Only the titles 4668/4677 clean-up changes the exported buffer.
void exportFrame(KPPU& k, uint32_t* out, int scale);

// The picture of the frames after a reset: (V - nHiddenTopLines) lines of scale x 256 opaque black
// pixels, V being 224 or 239 as nVisibleLines says.
void fillBlankPicture(const KPPU& k, uint32_t* out, int scale);

} // namespace KMRD
