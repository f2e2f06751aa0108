#pragma once
// The recorder in the frame loop: the rollback start after the load and the bookkeeping after each
// frame (segment cut at the period, close and dump at quit).

#include <cstdint>
#include <memory>

#include "emulator/shell/rollback/RollbackRecorder.h"

// The process's recorder; made by the rollback start when a rollback mode is requested.
extern std::unique_ptr<RollbackRecorder> g_rollbackRecorder;

// Result code 0; 2 for a replay asked together with a resume or replay path; 3 when the record start
// cannot open its directory or load its state; 4 when a replay has nothing to play or cannot load.
int32_t startRollbackSession(uint32_t requestedMode);
// After endFrameInputs: the recorder's frame end, the segment cut, and at quit the dump.
void rollbackFrameEnd();

// Teardown: the overlay's sounds and atlas, the ring and the log go with the recorder; the display
// stops pointing at its overlay.
void releaseRollbackSession();

// A checkpoint was loaded while recording: the ring starts again from the machine as it is now.
void restartRollbackRing();


