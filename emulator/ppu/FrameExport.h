// Export of the newest complete frame as 32-bit pixels (memory order R, G, B, A). Runs on the
// thread that presents frames; the emulator object's ExportFrame forwards here.
#pragma once

#include <cstdint>

#include "emulator/ppu/KPPU.h"

namespace KMRD {

// The lines of the picture exportFrame writes now: the count the newest complete frame latched
// (the register's for a buffer no frame has finished in).
int exportedLines(KPPU& k);

// Writes the newest complete frame's lines (exportedLines), each of scale x 256 pixels (scale 1 or
// 2), into `out`: every row, those no line run stored in the frame's backdrop colour. Writes nothing
// while the picture is interlaced. Only the titles 4668/4677 clean-up changes the exported buffer.
void exportFrame(KPPU& k, uint32_t* out, int scale);

// The picture of the frames after a reset: (V - nHiddenTopLines) lines of scale x 256 opaque black
// pixels, V being exportedLines.
void fillBlankPicture(KPPU& k, uint32_t* out, int scale);

} // namespace KMRD
