/*
 * Ties the recorder into the frame loop through the global g_rollbackRecorder.
 * startRollbackSession builds and configures the recorder, opens or starts the ring for the
 * requested mode and points the display at its overlay. rollbackFrameEnd then runs after each
 * frame: it advances the log, cuts segments at the period and dumps the ring in the frame the run
 * quits. restartRollbackRing empties the ring around the machine as it is now.
 */
#include "emulator/shell/rollback/RollbackSession.h"

#include "emulator/cpu/System.h"
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/BatterySaveFile.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/input/InputLog.h"
#include "emulator/video/SdlDisplay.h"

std::unique_ptr<RollbackRecorder> g_rollbackRecorder;

namespace {

constexpr int32_t kReplayWithPath = 2;
constexpr int32_t kRecordStartFailed = 3;
constexpr int32_t kReplayStartFailed = 4;

int32_t recordStart(RollbackRecorder& recorder) {
    recorder.mode = 1;
    if (recorder.count != 0) {
        // With entries in the ring, recording continues from the newest one's state, such as the
        // final state OpenSession read.
        if (!recorder.LoadEntryState(recorder.EntryAt(recorder.count - 1))) return kRecordStartFailed;
        // A state load leaves the battery RAM unmarked: the file gets the restored RAM now, not at
        // the game's next write.
        requestSramWrite();
    } else {
        rollbackseams::captureSnapshot(recorder.NextEntry());
    }
    // When the last finished segment is shorter than the period, its text is reopened and
    // recording appends to it; otherwise a fresh log begins.
    if (recorder.count > 1 && recorder.MergeIntoPrevious())
        recorder.ContinueRecording();
    else
        recorder.log.Begin();
    return 0;
}

void hashBatteryRam(RollbackEntry& entry) {
    KMRD::System* system = KMRDEmuCore::s_system;
    KMRDEmuCore* emu = KMRDEmuCore::s_instance;
    if (system == nullptr || emu == nullptr || system->cartridgeRam == nullptr) return;
    // Without a machine, an emulator instance or battery RAM, the entry's hash is left unchanged.
    hashTitleSram(entry.sramHash, system->cartridgeRam, system->cartridgeRamSize, emu->titleNumber);
}

// The rollback start of the requested mode (not idle): the recorder made from the published options.
int32_t startMode(uint32_t requestedMode) {
    auto recorder = std::make_unique<RollbackRecorder>();
    // Every snapshot is sized now, so no segment start allocates in the middle of the game.
    for (RollbackEntry& entry : recorder->ring) {
        if (!rollbackseams::reserveSnapshot(entry)) {
            logMessage("Rollback: no memory for the machine snapshots; the game runs without rollback\n");
            // The reset drops any earlier recorder, the new one is freed when recorder leaves
            // scope, and 0 lets the game run on.
            g_rollbackRecorder.reset();
            return 0;
        }
    }
    if (const RollbackOptions* options = RollbackOptions::s_published.load()) {
        recorder->snapshotPeriod = options->snapshotPeriod;
        recorder->inputDir = options->inputDirectory;
        recorder->outputDir = options->outputDirectory;
        recorder->appendOnTakeOver = options->append;
    }
    recorder->requestedMode = int32_t(requestedMode);
    recorder->writeSramHash = g_settings.enableSramFileHash;
    RollbackRecorder& r = *recorder;
    g_rollbackRecorder = std::move(recorder);

    if (g_settings.resumePath || g_settings.replayPath) {
        // A resume or replay path takes priority: replay is declined with code 2, and recording
        // starts without reading inputDir.
        if (requestedMode == 2) return kReplayWithPath;
        return requestedMode == 1 ? recordStart(r) : 0;
    }
    if (requestedMode == 1) {
        // noLoad is the opposite of appendOnTakeOver, so without append only the final state is
        // read and recording starts from it with no earlier segments.
        if (!r.inputDir.empty() && !r.OpenSession(!r.appendOnTakeOver)) return kRecordStartFailed;
        return recordStart(r);
    }
    r.mode = 2;
    // Replay needs a readable directory with at least one entry and begins at the oldest.
    if (!r.OpenSession(false) || r.count == 0 || !r.SeekTo(0)) return kReplayStartFailed;
    return 0;
}

// Per frame after endFrameInputs: the recorder's log follows the frame; a record cuts its segment at
// the period, and closes and dumps the ring in the frame the run quits.
void frameEnd(RollbackRecorder* recorder) {
    if (recorder->mode == 0) return;
    const bool paused = g_settings.paused != 0;
    if (!paused) {
        if (recorder->mode == 1) InputLog::CopyChannels(recorder->log, g_inputLog);
        recorder->log.EndFrame();
    }
    if (recorder->mode != 1) return;
    if (g_settings.runMode.load() == kRunModeQuit) {
        // A segment with no frames is not closed, so no empty entry is added.
        if (recorder->log.frameCount != 0) recorder->CloseEntry();
        if (recorder->writeSramHash && recorder->count != 0) hashBatteryRam(recorder->EntryAt(recorder->count - 1));
        (void)recorder->DumpBreak();
        // Mode 0 makes every later call return at once, so the dump happens only once.
        recorder->mode = 0;
    } else if (!paused && uint32_t(recorder->log.frameCount) >= recorder->snapshotPeriod) {
        recorder->CloseEntry();
        recorder->log.Begin();
    }
}

} // namespace

int32_t startRollbackSession(uint32_t requestedMode) {
    if (requestedMode == 0) return 0;
    const int32_t code = startMode(requestedMode);
    if (RollbackRecorder* recorder = g_rollbackRecorder.get()) {
        recorder->PublishOverlay();
        g_gamescreen.rollbackOverlay = &recorder->overlay;
    }
    return code;
}

void rollbackFrameEnd() {
    RollbackRecorder* recorder = g_rollbackRecorder.get();
    if (recorder == nullptr) return;
    frameEnd(recorder);
    // The overlay is republished every frame, even when frameEnd returned early.
    recorder->PublishOverlay();
}

void releaseRollbackSession() {
    g_rollbackRecorder.reset();
}

uint32_t rollbackMode() {
    const RollbackRecorder* recorder = g_rollbackRecorder.get();
    return recorder != nullptr ? uint32_t(recorder->mode) : kRollbackIdle;
}

void restartRollbackRing() {
    RollbackRecorder* recorder = g_rollbackRecorder.get();
    if (recorder == nullptr) return;
    for (uint32_t age = 0; age < recorder->count; ++age) recorder->EntryAt(age).Clear();
    recorder->count = recorder->head = recorder->current = 0;
    rollbackseams::captureSnapshot(recorder->NextEntry());
}
