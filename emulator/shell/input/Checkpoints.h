#pragma once
// Checkpoints of the global log: numbered pairs of a machine state (".break") and the log text
// played from it (".inputs"), saved on F4, before a reset while recording and on quitting after a
// long recording; loaded with Shift+F4, Page Down and Page Up.

#include <cstdint>
#include <string>
#include <string_view>

class ReplayInput;

// Closes the log into the current numbered ".inputs" (recording or playing), writes the next
// numbered ".break" and goes on: recording restarts, playback continues with the rest of its text.
void saveRecordingCheckpoint(ReplayInput& agent);
// Loads checkpoint n's state (and its text when the log plays); false, with nothing changed, when
// the state cannot be loaded or a rollback replay runs.
bool loadRecordingCheckpoint(ReplayInput& agent, int32_t n);
// The quit request's first step: a checkpoint when the log has recorded 15 seconds or more.
void checkpointOnQuit(ReplayInput& agent);

// Replaces path with data through the atomic write; a failure is logged. 0 on success, 1 otherwise.
int32_t writeTextFile(const std::string& path, std::string_view data);
