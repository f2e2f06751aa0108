#pragma once
// The front end's emulator interface Emu (25 operations in slot order) and its one implementation,
// KMRDEmu, which owns the console record between Load and Unload.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/VxromContainer.h"

class Emu {
public:
    virtual ~Emu() = default;
    virtual int32_t Load(const uint8_t* image, uint32_t length, KMRD_controller* controller) = 0;
    virtual void Unload() = 0;
    virtual void RunFrame() = 0;
    virtual void Reset() = 0;
    virtual void GetFrame(uint32_t* pixels) = 0;
    virtual uint32_t LoadData(int32_t kind, const uint8_t* bytes, uint32_t length, int32_t headerMode,
                              uint32_t* done) = 0;
    virtual uint32_t SaveData(int32_t kind, uint8_t* buffer, uint32_t capacity, int32_t withHeader) = 0;
    virtual void CaptureSnapshot(void* snapshot) = 0;
    virtual uint32_t WriteSnapshotState(void* snapshot, uint8_t* buffer, uint32_t size) = 0;
    virtual uint32_t WriteState(uint8_t* buffer, uint32_t capacity) = 0;
    virtual bool IsStateSaverData(const uint8_t* bytes, uint32_t length) = 0;
    virtual int32_t VerifyStateSaverData(const uint8_t* bytes, uint32_t length) = 0;
    virtual bool LoadStateSaverData(const uint8_t* bytes, uint32_t length, int32_t option) = 0;
    virtual void Unused15(int32_t) = 0;
    virtual int32_t GetScreenSize(int32_t* width, int32_t* height) = 0;
    virtual void SetAudioMuted(int32_t flag) = 0;
    virtual uint8_t IsSramModified() = 0;
    virtual int32_t Unused19(int32_t) = 0;
    virtual void ApplyFlashingFilter() = 0;
    virtual int32_t Unused21(int32_t) = 0;
    virtual int32_t Unused22(int32_t) = 0;
    virtual void Unused23(int32_t) = 0;
    virtual void SetWriteCallback(void (*callback)(void* context, int32_t argument), void* context) = 0;
};

// Not final: a test program injects a fault by overriding RunFrame.
class KMRDEmu : public Emu, public KMRDEmuCore {
public:
    KMRDEmu() : KMRDEmuCore{} {}

    // Turns the image (a file of `length` bytes) into a running console. 0; 15 for a container
    // that does not fit its file or a record that cannot be allocated; later the patch, battery-save
    // and set-up statuses of their units.
    int32_t Load(const uint8_t* image, uint32_t length, KMRD_controller* controller) override;
    void Unload() override;
    void RunFrame() override;
    void Reset() override;
    void GetFrame(uint32_t* pixels) override;
    // Kind 0: the battery-RAM image (BatteryRamImage.h); kind 1: a QuickSave (state/QuickSave.h).
    uint32_t LoadData(int32_t kind, const uint8_t* bytes, uint32_t length, int32_t headerMode,
                      uint32_t* done) override;
    uint32_t SaveData(int32_t kind, uint8_t* buffer, uint32_t capacity, int32_t withHeader) override;
    // The StateSaver format and machine snapshots (state/StateSaver.h, state/MachineSnapshot.h); a
    // snapshot argument is a MachineSnapshot.
    void CaptureSnapshot(void* snapshot) override;
    uint32_t WriteSnapshotState(void* snapshot, uint8_t* buffer, uint32_t size) override;
    uint32_t WriteState(uint8_t* buffer, uint32_t capacity) override;
    bool IsStateSaverData(const uint8_t* bytes, uint32_t length) override;
    int32_t VerifyStateSaverData(const uint8_t* bytes, uint32_t length) override;
    bool LoadStateSaverData(const uint8_t* bytes, uint32_t length, int32_t option) override;
    void Unused15(int32_t) override {}
    int32_t GetScreenSize(int32_t* width, int32_t* height) override;
    void SetAudioMuted(int32_t flag) override;
    uint8_t IsSramModified() override;
    int32_t Unused19(int32_t) override { return 0; }
    // The -fp 1 per-title hook (emulator/video/flash/lqphoto).
    void ApplyFlashingFilter() override;
    int32_t Unused21(int32_t) override { return 0; }
    int32_t Unused22(int32_t) override { return 0; }
    void Unused23(int32_t) override {}
    // The host call-out of the title's patches, stored with its context in the console record.
    void SetWriteCallback(void (*callback)(void* context, int32_t argument), void* context) override;

    // The image start + the offset held by the DMA data field (container offset 24).
    const uint8_t* dmaDataBlock() const { return container.dmaBlock; }

    VxromContainer container;      // the sections of the loaded image
    std::string refusal;           // the section a refused image named
    bool colourTablesAlternate = false;
    const uint32_t* colourTables[48] = {};  // brightness 0-15 of the three component tables
    // The QuickSave buffer, sized at load from the loaded machine's bound, and the length of the
    // QuickSave written into it then (what SaveData kind 1 asks of a caller's buffer).
    std::vector<uint8_t> quickSaveBuffer;
    uint32_t quickSaveSize = 0;

    // LqPhoto counters read by the present step.
    static inline std::atomic<int32_t> s_presentCounter{0};
    static inline std::atomic<int32_t> s_repeatCounter{0};
};

// The process's emulator object.
extern KMRDEmu g_kmrdEmu;
