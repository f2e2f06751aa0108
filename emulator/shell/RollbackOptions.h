#pragma once
// What start-up tells the rollback recorder; the recorder takes the record over when it is built.

#include <atomic>
#include <cstdint>
#include <string>

struct RollbackOptions {
    // 0 idle, 1 record, 2 replay. Atomic: the display and the recorder read it from other threads.
    std::atomic<uint32_t> requestedMode{0};
    uint32_t snapshotPeriod = 0xFFFFFFFF;  // frames between snapshots
    std::string inputDirectory;
    std::string outputDirectory;
    bool append = true;                    // keep the recorded input data when recording starts

    // The published record; null until start-up step 9.
    static inline std::atomic<RollbackOptions*> s_published{nullptr};
};

// Start-up step 9: builds the record from the settings and publishes it.
void publishRollbackOptions();

inline constexpr uint32_t kRollbackIdle = 0;
inline constexpr uint32_t kRollbackRecord = 1;
inline constexpr uint32_t kRollbackReplay = 2;

// The recorder's mode now (kRollbackIdle without a recorder). It differs from the requested mode once
// a player takes a replay over (replay to record) and after the dump at quit (record to idle).
uint32_t rollbackMode();
