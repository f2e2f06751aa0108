#pragma once
// The graphics coprocessor, one process-wide object.

#include <cstdint>

namespace KMRD {

struct RZP {
    const uint8_t* romView;   // empty until the first power-on with a ROM loaded
    uint8_t* cartridgeRam;
    int32_t cycleBudget;      // per runSlice call
    uint8_t flagA;            // per-title behaviour switches
    uint8_t flagB;
    int32_t runState[4];

    void reset();
    // Runs one budget's worth while the coprocessor runs; guards against re-entry.
    static void runSlice();
};

inline RZP g_rzp{};

}  // namespace KMRD
