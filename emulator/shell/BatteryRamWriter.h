#pragma once
// The battery-save writer: the emulation thread watches the console's cartridge-RAM writes frame by
// frame; once the game has left its RAM alone for a few frames it copies the RAM, and the "SRAM backup
// thread" writes the copy into the file set of BatterySaveFile.h. All file work runs on that thread.

#include <cstdint>
#include <optional>
#include <string>

namespace KMRD {
struct System;
}

struct SramBackupOptions {
    std::optional<std::string> path;  // --sram-file; none: no file and no writer thread
    bool exitOnBadFile = false;       // -exit-on-sram-file-load-error
    bool hashFile = false;            // --enable-sram-file-hash: P.hash after each write
};

// Frames without a cartridge-RAM write before a change is written.
inline constexpr uint16_t kSramIdleThreshold = 5;
// Frames between a failed write and its retry while the change stays pending.
inline constexpr uint16_t kSramRetryInterval = 60;

// The load's reset of the writer state (record counters and the process-wide flags).
void resetSramWriterState(KMRD::System& system);

// Restores the battery RAM of `system` from the file set and starts the writer thread. 0, or -3
// when a file was bad and `exitOnBadFile` is set (then no thread runs).
int32_t startSramBackup(KMRD::System& system, uint16_t title, const SramBackupOptions& options);

// Stops the writer: a change not yet written (also one of the last idle frames) is written first.
void stopSramBackup();

// The quit deadline's end of the writer, on another thread while a frame may still run: a write in
// progress finishes, then a change or a write request still pending (what stopSramBackup would write)
// is written from the copy the last completed frame or state load took, never from the RAM the running
// frame changes. The process exits right after.
void finishSramBackupFromLastCopy();

// A state load (QuickSave or StateSaver, a rollback seek among them) replaced the cartridge RAM: the
// copy a quit past its deadline writes becomes the loaded RAM (only while a file is in use).
void copySramAfterStateLoad(const KMRD::System& system);

// The end of a rollback replay's frame, whose RAM writes are no change of the player's: the copy a quit
// past its deadline writes still follows the RAM, as stopSramBackup would write it.
void followSramInReplay();

// Copies the cartridge RAM into the snapshot buffer (emulation thread, under the writer's mutex).
void copySramToBackup();

// One write at the next frame regardless of the counters, when a file is in use and no change is
// pending.
void requestSramWrite();

// RAM written since the last battery-RAM image was taken (KMRDEmu::SaveData kind 0).
uint8_t isSramModified();
void clearSramModified();

// Test and benchmark seam: waits until the writer has nothing signalled and no write running.
// False on time-out.
bool waitForSramWriterIdle(uint32_t timeoutMs);
// Number of write attempts of the running writer (successful or not) since its start.
uint32_t sramWriteAttempts();
