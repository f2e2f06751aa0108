#pragma once
// The graphics coprocessor, one process-wide object.

#include <cstdint>

namespace KMRD {

struct System;

struct RZP {
    const uint8_t* romView;   // empty until the first power-on with a ROM loaded
    uint8_t* cartridgeRam;
    int32_t cycleBudget;      // per runSlice call
    uint8_t flagA;            // per-title behaviour switches
    uint8_t flagB;
    int32_t runState[4];
    // The register file as the main CPU sees it at $3000-$32FF; the picture unit's page reads it
    // directly ($3030 bit 5 running, $3031 bit 7 interrupt flag, $303A bits 3-4 ROM/RAM granted).
    uint8_t regs[768];

    void reset();
    // Runs one budget's worth while the coprocessor runs; guards against re-entry.
    static void runSlice();
    // A main-CPU write of $3000-$32FF.
    static void writeRegister(uint32_t address, uint8_t value);
    // The recognition of the main CPU's polling loops, run by the $3030 status read.
    static void recogniseWaitLoop(System& sys);
};

inline RZP g_rzp{};

}  // namespace KMRD
