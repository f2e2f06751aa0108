#pragma once
// A machine snapshot: the host values of every StateSaver field copied out of the running machine
// (pointers stay pointers), cheap enough to take at every rollback segment start. Written later as
// a StateSaver stream, it gives the bytes the live writer gave at the moment of capture. Valid only
// in the process that took it, for the title that was loaded.

#include <cstdint>
#include <vector>

#include "emulator/shell/state/StateSaver.h"

namespace KMRD {
struct System;
}

struct MachineSnapshot {
    statesaver::Bases bases;
    std::vector<uint8_t> storage;  // the host bytes of the fields in stream order
    uint32_t used = 0;
    bool captured = false;

    // Copies the machine into `snapshot`. Storage grows only when the loaded title needs more than
    // it holds (the first capture of a snapshot never reserved); later captures allocate nothing.
    static void Capture(MachineSnapshot& snapshot, KMRD::System& system);
    // Sizes the storage for every capture of the loaded title, so that no capture allocates. False,
    // with the storage released, when the memory cannot be had.
    static bool Reserve(MachineSnapshot& snapshot, KMRD::System& system);
};

namespace statesaver {
// The stream of a snapshot; 0 as the live writer gives it (small buffer, no room), or for a
// snapshot never captured.
uint32_t WriteSnapshot(const MachineSnapshot& snapshot, uint8_t* buffer, uint32_t size);
}
