#pragma once
// The rollback recorder's ring of segments and its directory: six entries (a machine state at the
// segment start and the segment's input text), written at quit as numbered ".break"/".inputs" pairs
// plus the final state, and read back for a replay.
//
// Each entry holds a machine snapshot taken at its segment start; its StateSaver stream is made
// from it only when the ring is dumped or the entry loaded. Capture, serialization and load go
// through rollbackseams so the ring and the directory can be tested without a machine.

#include <cstdint>
#include <string>

#include "emulator/shell/input/InputLog.h"
#include "emulator/shell/input/SdlInput.h"
#include "emulator/shell/rollback/ByteBuffer.h"
#include "emulator/shell/state/MachineSnapshot.h"
#include "emulator/video/overlay/RollbackOverlay.h"

struct RollbackEntry {
    ByteBuffer state;           // StateSaver stream of the segment start
    MachineSnapshot snapshot;   // the machine at the segment start; its storage is kept across Clear
    bool snapshotValid = false;
    bool stateStale = false;    // state does not hold the snapshot's stream yet
    ByteBuffer inputs;          // "# Sha1 " line + segment text, NUL after the end
    bool inputsInvalid = false; // missing or failed its check: counts as snapshotPeriod frames
    uint32_t frames = 0;
    uint8_t sramHash[20] = {};

    void Clear();
    // When stateStale: state becomes the snapshot's stream, written into a scratch of the
    // StateSaver bound and cut to its length. An entry without a captured snapshot keeps the state
    // it holds (read from a directory). False when the stream could not be made (logged).
    bool SerializeState();
};

class RollbackRecorder {
public:
    static constexpr uint32_t kRingSize = 6;

    InputLog log;
    int32_t requestedMode = 0;
    uint32_t snapshotPeriod = 0xFFFFFFFF;
    std::string inputDir;
    std::string outputDir;
    bool appendOnTakeOver = true;
    bool writeSramHash = false;  // --enable-sram-file-hash
    int32_t mode = 0;
    RollbackEntry ring[kRingSize];
    uint32_t count = 0;
    uint32_t head = 0;
    bool paused = false;  // replay paused by the user
    uint32_t current = 0;
    bool takeOverPending = false;
    int32_t takeOverCountdown = 0;
    bool quitPending = false;
    int32_t quitCountdown = 0;
    // What the replay overlay shows, its atlas, its five sounds and the three seek timers
    // (backRepeatTime, forwardRepeatTime, seekTime) that every present advances.
    RollbackOverlayState overlay;

    RollbackRecorder() = default;
    RollbackRecorder(const RollbackRecorder&) = delete;
    RollbackRecorder& operator=(const RollbackRecorder&) = delete;
    // The display stops pointing at the overlay when it is the recorder's.
    ~RollbackRecorder();

    // age 0 is the oldest entry, count - 1 the newest.
    RollbackEntry& EntryAt(uint32_t age);
    // Clears the slot at head and makes it the newest entry (a full ring drops the oldest).
    RollbackEntry& NextEntry();
    // Ends the newest entry with the log's text ("# Sha1 " line, " Total" comment) and starts the
    // next one, captured at this frame. False when the text could not be stored (entry marked invalid).
    bool CloseEntry();
    // Writes the ring to outputDir. Every file is written under a temporary name and synced first;
    // only when all succeeded are they renamed into place and the stale numbered files removed, so a
    // failed dump leaves the previous recording whole. Each failure is logged.
    bool DumpBreak();
    // Reads inputDir into the ring: the pairs 0, 1, ... while both files exist, then the final state.
    bool OpenSession(bool noLoad);
    // Loads the entry's state, made from its snapshot first when stale. In replay the state is
    // loaded, one frame run and the state loaded again with that frame's picture kept, so the
    // display shows the segment's first picture while the machine stands at its start.
    bool LoadEntryState(RollbackEntry& entry);
    // The entry's text into the log (no SHA-1 check); false when the entry's inputs are invalid.
    bool LoadEntryInputs(RollbackEntry& entry);
    bool SeekTo(uint32_t age);
    // Folds the newest entry into the one before it when that one is shorter than the period; the
    // log then holds its text, ready to continue.
    bool MergeIntoPrevious();
    // Recording goes on at the play cursor of the log's text.
    void ContinueRecording();
    // The take-over: replay becomes recording at the current point (RollbackUpdate.cpp).
    void StartRecording();
    // Start of every frame, before the input poll: the countdowns, the replay controls of pad 1 in
    // `input` (its two latest polls), the segment step and the play of the recorder's log. 0, or 4
    // when a segment could not be loaded.
    int32_t Update(const SdlInput& input);
    uint32_t GetTotalFrames();
    uint32_t GetPlaybackFrame();
    // Copies what the overlay shows (mode, ring lengths, position, pause flags, take-over countdown)
    // into overlay, under its guard. The main thread calls it between frames.
    void PublishOverlay();
};

namespace rollbackseams {
// Captures the machine into entry (snapshotValid, stateStale) / makes entry.state from the snapshot.
// Defaults: MachineSnapshot::Capture of the process's machine (nothing without one) and
// RollbackEntry::SerializeState.
extern void (*captureSnapshot)(RollbackEntry& entry);
// Sizes entry's snapshot for the loaded title when the recorder is made. Default:
// MachineSnapshot::Reserve with the process's machine (true without one).
extern bool (*reserveSnapshot)(RollbackEntry& entry);
extern bool (*serializeState)(RollbackEntry& entry);
// Loads a StateSaver stream into the machine. Default: StateSaver::Load (false without a machine).
extern bool (*loadState)(const ByteBuffer& state);
// Test seam: returns true to make the write of the file with that name fail.
extern bool (*failWrite)(const std::string& name);
} // namespace rollbackseams
