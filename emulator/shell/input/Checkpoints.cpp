/*
 * Saves and restores numbered checkpoints of the global input log, each a machine state written
 * through inputseams plus the log text written atomically. Saving during playback cuts the log at
 * the play cursor into a recording, writes the state under the next number, then reloads the
 * unplayed remainder so playback carries on. Loading changes the log only after the state file has
 * loaded.
 */
#include "emulator/shell/input/Checkpoints.h"

#include <optional>

#include "base/io/AtomicFile.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/input/InputSeams.h"
#include "emulator/shell/input/ReplayInput.h"

namespace {

constexpr const char* kContinuing = "\n# Continuing...\n";

void writeCheckpointState(const std::string& path) {
    if (!inputseams::writeSaveFile(path)) logMessage("Couldn't write checkpoint state %s\n", path.c_str());
}

} // namespace

int32_t writeTextFile(const std::string& path, std::string_view data) {
    if (zund::io::WriteFileAtomically(path, data)) return 0;
    logMessage("Couldn't write %s\n", path.c_str());
    return 1;
}

void saveRecordingCheckpoint(ReplayInput& agent) {
    InputLog& log = agent.Log();
    const char* prefix = nullptr;
    std::optional<std::string> unplayed;
    if (log.mode == InputLog::kPlay) {
        prefix = "Re-";
        // The unplayed tail is copied before the cut, as the terminator stored at writeEnd
        // overwrites its first byte.
        unplayed.emplace(log.text.get() + log.playCursor);
        log.writeEnd = log.playCursor;
        log.text[log.writeEnd] = 0;
        log.mode = InputLog::kRecord;
    } else if (log.mode == InputLog::kIdle) {
        prefix = "State-";
    }
    if (log.mode == InputLog::kRecord) {
        const std::string path = log.MakeCurrentNumberedPath('i', prefix);
        log.Append("\n");
        log.WriteTimestamp(" Total");
        (void)writeTextFile(makeOutputPath(path.c_str()), log.Text());
    }
    // The text goes under the current number and the state under the next: with fileNumber 3 on
    // entry, inputs 3 and state 4 are written, the continued text goes to inputs 4, and the number
    // ends back at 3.
    ++log.fileNumber;
    writeCheckpointState(makeOutputPath(log.MakeCurrentNumberedPath('s', prefix).c_str()));
    if (log.mode != InputLog::kRecord) return;
    log.Begin();
    if (!unplayed) return;
    log.WritePending();
    log.Append(kContinuing);
    log.Append(*unplayed);
    const std::string continued(log.Text());
    (void)log.Load(continued.data(), uint32_t(continued.size()), true);
    (void)writeTextFile(makeOutputPath(log.MakeCurrentNumberedPath('i', prefix).c_str()), continued);
    --log.fileNumber;
}

bool loadRecordingCheckpoint(ReplayInput& agent, int32_t n) {
    InputLog& log = agent.Log();
    const std::string path = log.MakeNumberedPath(n, 's', log.mode == InputLog::kIdle ? "State-" : nullptr);
    if (rollbackMode() == kRollbackReplay) return false;
    if (inputseams::loadStateFile(path) != 0) return false;
    if (rollbackMode() == kRollbackRecord) inputseams::restartRollbackRing();
    log.fileNumber = n;
    if (log.mode == InputLog::kRecord) {
        log.Begin();
    } else if (log.mode == InputLog::kPlay) {
        // A missing inputs file leaves an empty play text, which the next PlayFrame turns into a
        // fresh recording.
        if (!loadInputsFile(agent, log.MakeCurrentNumberedPath('i'))) (void)log.Load("", 0, false);
    }
    return true;
}

void checkpointOnQuit(ReplayInput& agent) {
    InputLog& log = agent.Log();
    if (log.mode == InputLog::kRecord && log.frameCount >= 15 * log.framesPerSecond) saveRecordingCheckpoint(agent);
}
