// Span copies of renderer 5: a layer drawn once on the main screen reaches the sub work lines.
#include <cstring>

#include "emulator/ppu/KPPU.h"

namespace KMRD {

void KPPU::copySpan(uint8_t* destinationDepth, uint16_t* destinationColour, const uint8_t* sourceDepth,
                    const uint16_t* sourceColour, int n) {
    if (n <= 0) return;
    std::memcpy(destinationDepth, sourceDepth, size_t(n));
    std::memcpy(destinationColour, sourceColour, 2 * size_t(n));
}

void KPPU::copySpanWithBackdrop(uint8_t* destinationDepth, uint16_t* destinationColour, const uint8_t* sourceDepth,
                                const uint16_t* sourceColour, int n, uint16_t colour) {
    copySpan(destinationDepth, destinationColour, sourceDepth, sourceColour, n);
    for (int i = 0; i < n; ++i)
        if (destinationDepth[i] == 0) destinationColour[i] = colour;
}

} // namespace KMRD
