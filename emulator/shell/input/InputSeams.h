#pragma once
// Calls the input code makes into units that land beside it (the state files and the rollback recorder).
// Each points at the real function; tests replace them.

#include <cstdint>
#include <string>

namespace inputseams {

// Rewrites the console's stored $4016, $4200 and $4201 values through the bus (direct = 0).
extern void (*restorePadRegisters)();
// Writes the machine state to the named ".break" file (in the output directory when one is set);
// false on failure, which the save file has logged.
extern bool (*writeSaveFile)(const std::string& path);
// Loads a ".break" state file: 0, or the failure status (the main loop's state-file step).
extern int32_t (*loadStateFile)(const std::string& path);
// In rollback record mode after a checkpoint load: the ring cleared and a first entry captured
// (restartRollbackRing of the recorder).
extern void (*restartRollbackRing)();

} // namespace inputseams
