// Vector helpers of the line renderers, eight 16-bit entries a step. SIMDe maps the NEON intrinsics
// to SSE2 on the build machine and to NEON itself on the console.
#pragma once

#include <simde/arm/neon.h>

#include <cstdint>

namespace KMRD::lines {

// Entries [0, count) of `line` become `value`.
inline void fillEntries(uint16_t* line, int count, uint16_t value) {
    const simde_uint16x8_t v = simde_vdupq_n_u16(value);
    int i = 0;
    // Four vectors a step: whole lines are the common case, and the loop's own count and branch
    // cost as much as the stores.
    for (; i + 32 <= count; i += 32) {
        simde_vst1q_u16(line + i, v);
        simde_vst1q_u16(line + i + 8, v);
        simde_vst1q_u16(line + i + 16, v);
        simde_vst1q_u16(line + i + 24, v);
    }
    for (; i + 8 <= count; i += 8) simde_vst1q_u16(line + i, v);
    for (; i < count; ++i) line[i] = value;
}

} // namespace KMRD::lines
