#pragma once
// The per-title object created once per load: it patches the ROM image in memory (each replaced byte
// verified first, so a different image is refused with 80 instead of corrupted), runs the frame-start
// hook and decides about the flash filters (FlashFilterPatches: the display reaches this object through
// flashFilterPatches()). A title's patches are rows of the title table (TitlePatchTable.h), walked by
// Apply; the classes add what a title computes or decides per frame.

#include <atomic>
#include <cstdint>
#include <span>

#include "emulator/titles/rompatches/PatchOperation.h"
#include "emulator/video/flash/FlashFilterPatches.h"

namespace KMRD {

class RomPatches : public FlashFilterPatches {
public:
    using enum PatchSet;

    RomPatches(uint32_t title, int32_t flashFilterOption);

    // The title's steps of the flash-filter set and of the other set (none for most titles).
    virtual void RomOverwriteForTarzic(uint8_t* rom, uint32_t size);
    virtual void RomOverwriteForOther(uint8_t* rom, uint32_t size);
    // Applies the sets chosen by patchSets: the other set, then the flash-filter set.
    virtual void RomOverwrite(uint8_t* rom, uint32_t size);
    virtual void OnFrameStart() {}

    // Records the image and runs RomOverwrite on it: 0, or 80 when an operation met bytes other than
    // the expected ones or a range outside the image (bytes written before stay written). A null image
    // is an empty one: every operation fails its range.
    int32_t ApplyGuarded(uint8_t* rom, uint32_t size);
    // Ends the running guarded application with 80; outside one it returns and the operation writes
    // nothing.
    void AbortPatch();

    // The operations, at ROM offsets into the recorded image. Each checks offset + length against the
    // image; a range failure is a mismatch. True when the bytes matched and were written.
    bool PatchBytes(uint32_t offset, uint32_t length, const uint8_t* expected, const uint8_t* replacement);
    // The same inside other memory (cartridge RAM), bounded by that memory.
    bool PatchBytes(std::span<uint8_t> memory, uint32_t offset, uint32_t length, const uint8_t* expected,
                    const uint8_t* replacement);
    bool PatchValue8(uint32_t offset, uint8_t expected, uint8_t replacement);
    bool PatchValue16(uint32_t offset, uint16_t expected, uint16_t replacement);
    bool VerifyValue8(uint32_t offset, uint8_t expected);
    bool VerifyValue16(uint32_t offset, uint16_t expected);
    bool RequireSignature(uint32_t offset, const uint8_t* bytes, uint32_t length);
    // count bytes at base + offsets[i]: all compared first, then all written, so a difference anywhere
    // leaves every one of them as it was.
    bool PatchScattered(uint32_t base, const uint16_t* offsets, uint32_t count, const uint8_t* expected,
                        const uint8_t* replacement);
    // Replaces 8 bytes only when all match the signature; a difference or a range failure skips
    // silently and the application goes on.
    bool PatchIfSignature(uint32_t offset, const uint8_t* signature, const uint8_t* value);
    bool WriteUnverified(uint32_t offset, const uint8_t* bytes, uint32_t length);

    // Runs the rows in order.
    void Apply(std::span<const PatchOperation> operations);
    // Runs the title's steps whose set is in `sets`, in table order.
    void ApplySteps(uint8_t sets);

    uint8_t applying = 0;
    uint8_t patchSets;
    uint32_t title;
    std::span<uint8_t> image;  // the image of the last guarded application
};

// Every title without a class of its own: one pass over the title's steps in table order, each step
// when its set is chosen.
class RomPatches_NotYetSplitByGameAndCategory final : public RomPatches {
public:
    using RomPatches::RomPatches;
    void RomOverwrite(uint8_t* rom, uint32_t size) override;
};

class RomPatches_Zephyrun_1or2 : public RomPatches {
public:
    using RomPatches::RomPatches;
    // The laser colours' 26 bytes at `offset`, a row of the titles' steps.
    static constexpr PatchOperation RomOverwriteLaserColors(uint32_t offset) {
        return {PatchKind::Block, offset, kLaserColourBytes, aTRVB_bullet_a1, aTRVB_bullet_a1_patch};
    }
    static constexpr uint32_t kLaserColourBytes = 26;
    static const uint8_t aTRVB_bullet_a1[kLaserColourBytes];
    static const uint8_t aTRVB_bullet_a1_patch[kLaserColourBytes];
};

class RomPatches_Zephyrun final : public RomPatches_Zephyrun_1or2 {
public:
    using RomPatches_Zephyrun_1or2::RomPatches_Zephyrun_1or2;
    bool ConfigureFlashFilter(FlashFilterSet& set, const int32_t rect[4], uint32_t mode) override;

    // Steps of the title's routines: the end-of-game call-out.
    static void SetEndGameCallOut(RomPatches& patches);
    // The game's end: "1" in the marker file, once per process and never during a replay. The context
    // is unused (null).
    static void HostCustomCallback_TRVA_NotifyEndGame(void* context, int32_t argument);
    // Set at the first attempt, whether or not the file could be written.
    static inline bool fileWritten = false;
};

class RomPatches_Zephyrun2 final : public RomPatches_Zephyrun_1or2 {
public:
    using RomPatches_Zephyrun_1or2::RomPatches_Zephyrun_1or2;
    // The graphics coprocessor's budget for the coming frame, and the work-RAM values the gate reads.
    void OnFrameStart() override;
    bool ConfigureFlashFilter(FlashFilterSet& set, const int32_t rect[4], uint32_t mode) override;
    bool IsFlashFilterActive(FlashFilterSet& set) override;

    // Steps of the title's routines: the triplet records rewritten in place, and the palette call-out.
    static void RewriteTriplets(RomPatches& patches);
    static void SetPaletteCallOut(RomPatches& patches);
    // After the game decompressed its palette data: the expected colours in cartridge RAM replaced.
    // The context is the title's object.
    static void OnAfterDecompressPaletteData(void* context, int32_t argument);
    static constexpr uint32_t kPaletteOffset = 0x7618;  // in cartridge RAM, before the address mask
    static constexpr uint32_t kPaletteBytes = 32;
    static const uint8_t velmoor_palette[kPaletteBytes];
    static const uint8_t velmoorPaletteReplacement[kPaletteBytes];

    // What the gate reads of work RAM, published by OnFrameStart as one value (the presenting thread
    // must not read work RAM while the emulation thread runs).
    struct GateSample {
        uint8_t at1B68;
        uint8_t at1B76;
        uint16_t wordAt1BB5;
        uint8_t atDB5B;
        uint32_t gamePointer;  // 24 bits
    };
    static uint64_t packGateSample(const GateSample& sample);
    static GateSample unpackGateSample(uint64_t packed);

    int32_t holdFrames = 0;
    uint32_t gamePointer = 0;
    int32_t cycleBudget = 216;  // graphics-coprocessor steps per slice
    uint8_t highThreshold = 0;
    std::atomic<uint64_t> gateSample{0};
};

// The flash filters mend only the rows above rowLimit: 170 on the screen the game draws in mode 1 with
// its last line range from line 54, the whole picture otherwise.
class RomPatches_Plumbolo final : public RomPatches {
public:
    using RomPatches::RomPatches;
    void OnFrameStart() override;
    bool ConfigureFlashFilter(FlashFilterSet& set, const int32_t rect[4], uint32_t mode) override;
    bool IsFlashFilterActive(FlashFilterSet& set) override;
    // Written on the emulation thread, read by the presenting thread.
    std::atomic<int32_t> defaultRowLimit{0};
    std::atomic<int32_t> rowLimit{0};
};

// The flash filters run only on the flash screen (BG mode 0, BG1 scrolled to (0, 7)).
class RomPatches_Quillomar final : public RomPatches {
public:
    using RomPatches::RomPatches;
    void OnFrameStart() override;
    bool ConfigureFlashFilter(FlashFilterSet& set, const int32_t rect[4], uint32_t mode) override;
};

// The object of the loaded title, replaced by each load and never cleared.
extern RomPatches* g_romPatches;

// Creates the title's object (class by title number) and makes it the global one and the display's
// flash-filter object.
RomPatches& createRomPatches(uint32_t title, int32_t flashFilterOption);

}  // namespace KMRD
