#pragma once
// The per-title object created once per load: it patches the ROM image in memory (each replaced byte
// verified first, so a different image is refused with 80 instead of corrupted), runs the frame-start
// hook and decides about the flash filters. The classes below carry no patches of their own yet: the
// patch routines of each title land with their families.

#include <atomic>
#include <cstdint>
#include <memory>

namespace KMRD {

class RomPatches {
public:
    RomPatches(uint32_t title, int32_t flashFilterOption);
    virtual ~RomPatches() = default;

    virtual void RomOverwriteForTarzic(uint8_t* /*rom*/, uint32_t /*size*/) {}
    virtual void RomOverwriteForOther(uint8_t* /*rom*/, uint32_t /*size*/) {}
    // Applies the sets chosen by patchSets: the "other" set, then the flash-filter set.
    virtual void RomOverwrite(uint8_t* rom, uint32_t size);
    virtual void OnFrameStart() {}
    // True when the flash filters may run this frame; a positive countdown holds them off a frame.
    virtual bool IsFlashFilterActive();

    // Runs RomOverwrite; 80 when a patch met bytes other than the expected ones (bytes written before
    // the mismatch stay written), 0 otherwise.
    int32_t ApplyGuarded(uint8_t* rom, uint32_t size);
    // Compares length bytes at destination with expected and copies replacement over them when all
    // match; a difference aborts the guarded application.
    void PatchBytes(uint8_t* destination, uint32_t length, const uint8_t* expected, const uint8_t* replacement);
    // Ends the running guarded application with 80; outside one it does nothing.
    void AbortPatch();
    void SetFlashFilterCountdown(int32_t frames) { countdown.store(frames, std::memory_order_relaxed); }

    enum PatchSet : uint8_t { kOtherSet = 1, kTarzicSet = 2 };

    uint8_t applying = 0;
    std::atomic<int32_t> countdown{0};
    uint8_t patchSets;
    uint32_t title;
};

class RomPatches_NotYetSplitByGameAndCategory final : public RomPatches {
public:
    using RomPatches::RomPatches;
};

class RomPatches_Zephyrun_1or2 : public RomPatches {
public:
    using RomPatches::RomPatches;
};

class RomPatches_Zephyrun final : public RomPatches_Zephyrun_1or2 {
public:
    using RomPatches_Zephyrun_1or2::RomPatches_Zephyrun_1or2;
};

class RomPatches_Zephyrun2 final : public RomPatches_Zephyrun_1or2 {
public:
    using RomPatches_Zephyrun_1or2::RomPatches_Zephyrun_1or2;
    int32_t holdFrames = 0;
    uint32_t gamePointer = 0;
    int32_t cycleBudget = 216;  // graphics-coprocessor cycles per frame
    uint8_t highThreshold = 0;
};

class RomPatches_Plumbolo final : public RomPatches {
public:
    using RomPatches::RomPatches;
    int32_t defaultRowLimit = 0;
    int32_t rowLimit = 0;
};

class RomPatches_Quillomar final : public RomPatches {
public:
    using RomPatches::RomPatches;
};

// The object of the loaded title, replaced by each load and never cleared.
extern RomPatches* g_romPatches;

// Creates the title's object (class by title number) and makes it the global one.
RomPatches& createRomPatches(uint32_t title, int32_t flashFilterOption);

}  // namespace KMRD
