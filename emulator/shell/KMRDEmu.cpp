// KMRDEmu: the image load, the frame step and the small operations of the emulator object.
#include <cstdlib>
#include <cstring>
#include <new>

#include "emulator/apu/AudioOutput.h"
#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"
#include "emulator/cpu/TitleSettingsLoad.h"
#include "emulator/ppu/FrameExport.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/shell/BatteryRamImage.h"
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/ColourTables.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/LoadHooks.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/titles/FlashPictureSamples.h"
#include "emulator/titles/PrepareTitle.h"

KMRDEmu g_kmrdEmu;

namespace {

// Returned by Load when the console record cannot be allocated.
constexpr int32_t kStatusBadImage = 15;
constexpr size_t kIramBytes = 2048;
// Written over the start of cartridge RAM so that a fresh battery RAM is recognisable.
constexpr char kCartridgeRamMarker[8] = {'K', 'M', 'R', 'D', 'S', 'R', 'A', 'M'};

// Static buffers, set up again on each Load and handed to the console record by pointer.
alignas(32) uint8_t s_cartridgeRam[KMRD::System::kCartridgeRamCapacity];
alignas(32) uint8_t s_iram[kIramBytes];

bool listed(uint16_t title, std::initializer_list<uint16_t> titles) {
    for (uint16_t t : titles)
        if (t == title) return true;
    return false;
}
bool titleInRange(uint16_t title, uint16_t first, uint16_t last) {
    return title >= first && title <= last;
}

// The record's allocation and release hooks: plain malloc memory, zero-filled, and free.
KMRD::System* allocateSystem() {
    // The alignment is at least 64 and the size is rounded up to a multiple of it, as
    // aligned_alloc expects: 100 bytes at alignment 64 become 128.
    constexpr size_t alignment = alignof(KMRD::System) < 64 ? 64 : alignof(KMRD::System);
    constexpr size_t bytes = (sizeof(KMRD::System) + alignment - 1) / alignment * alignment;
    void* memory = std::aligned_alloc(alignment, bytes);
    if (memory == nullptr) return nullptr;
    // The memory is zeroed before the constructor runs, so members it leaves unset start at zero.
    std::memset(memory, 0, bytes);
    return new (memory) KMRD::System();
}

void releaseSystem(KMRD::System* system) {
    // The record was built with placement new, so it is destroyed explicitly and its memory
    // returned with free.
    system->~System();
    std::free(system);
}

// Picks from the title number the byte that work RAM is filled with at load; titles not listed get
// 0x00.
uint8_t workRamFill(uint16_t title) {
    if (title == 4496) return 0x01;
    if (title == 4281 || titleInRange(title, 4285, 4287)) return 0x91;
    if (titleInRange(title, 4301, 4303)) return 0xFF;
    return 0x00;
}

} // namespace

int32_t KMRDEmu::Load(const uint8_t* image, uint32_t length, KMRD_controller* controllerObject) {
    VxromContainer read;
    std::string detail;
    // A refused container returns its status at once, logged with the ROM path or "(memory)",
    // before any emulator state changes.
    if (const int32_t status = readVxromContainer(image, length, read, refusal, &detail); status != 0) {
        logMessage("Bad .vxrom image %s: %s\n", g_settings.romPath.value_or("(memory)").c_str(), detail.c_str());
        return status;
    }
    container = read;
    titleNumber = read.titleNumber;
    controller = controllerObject;
    // The listed titles produce 512-pixel-wide pictures; all others produce 256.
    widthFactor = listed(read.titleNumber, {4118, 4272, 4274, 4342, 4382}) ? 2 : 1;

    KMRD::applyTitleSettings(read.titleNumber, read.chipKind);
    KMRD::System::s_load.mappingKind = read.mappingKind;
    KMRD::titles::prepareTitle(read.titleNumber);

    KMRD::System* system = allocateSystem();
    // A failed allocation returns kStatusBadImage and leaves s_system and s_instance as they were.
    if (system == nullptr) {
        logMessage("Couldn't allocate the console record\n");
        return kStatusBadImage;
    }
    KMRD::System& sys = *system;
    s_system = system;
    s_instance = this;

    sys.audio.bindPointers();
    sys.audio.dsp.pcmData = read.pcmData;
    sys.audio.dsp.pcmDataSize = read.pcmDataSize / 32;  // 32-byte entries
    sys.audio.dsp.pcmIndex = read.pcmTable;
    sys.audio.dsp.pcmIndexSize = read.pcmTableSize / 6;  // 6-byte entries
    sys.workRamPointer = sys.workRam;
    sys.workRamSize = sys.workRamSize2 = KMRD::System::kWorkRamSize;
    // Two titles get 0xFF as the cartridge RAM fill; all others get 0x60.
    std::memset(s_cartridgeRam, read.titleNumber == 4670 || read.titleNumber == 4676 ? 0xFF : 0x60,
                sizeof s_cartridgeRam);
    std::memcpy(s_cartridgeRam, kCartridgeRamMarker, sizeof kCartridgeRamMarker);
    sys.cartridgeRam = s_cartridgeRam;
    std::memset(s_iram, 0, sizeof s_iram);
    sys.acceleratorIram = s_iram;
    KMRD::setUpAccelerator(sys, s_cartridgeRam, s_iram, read.titleNumber);
    std::memset(sys.workRam, workRamFill(read.titleNumber), KMRD::System::kWorkRamSize);
    sys.hostCallback = nullptr;
    sys.hostCallbackContext = nullptr;

    // The page map is cleared and rebuilt for the new record before power-on.
    KMRD::System::clearMemoryMap(sys.pages);
    sys.buildMemoryMap();
    sys.powerOn();

    colourTablesAlternate = usesAlternateColourTables(read.titleNumber);
    const ColourTableSet& colours = colourTablesAlternate ? alternateColourTables() : defaultColourTables();
    // Copies 3 tables of 16 brightness rows into one flat array at index table x 16 + brightness,
    // so table 2, brightness 5 lands at 37.
    for (int table = 0; table < 3; ++table)
        for (int brightness = 0; brightness < 16; ++brightness)
            colourTables[table * 16 + brightness] = colours.rows[table][brightness];

    // The header parser patches ROM bytes for some titles, so it gets the image's own bytes.
    sys.parseCartridgeHeader(const_cast<uint8_t*>(read.romData), read.romSize);

    // A nonzero patch status ends the load with that status, and the allocated record stays in
    // s_system.
    if (const int32_t status = loadhooks::applyRomPatches(*this); status != 0) return status;

    KMRD::pStreamDataBlock = read.dmaBlock;
    KMRD::nStreamDataBlockSize = read.dmaBlockSize;

    // The first quick save, the reset and one emulated frame all come before audio is opened from
    // the console's audio state and before SRAM backup starts.
    loadhooks::takeFirstQuickSave(*this);
    KMRD::System::reset();
    resetSramWriterState(sys);
    sys.runFrame();
    AudioOutput::open(sys.audio);
    if (const int32_t status = loadhooks::startSramBackup(*this); status != 0) return status;
    loadhooks::setUpLqPhoto(*this);
    return 0;
}

void KMRDEmu::Unload() {
    loadhooks::stopSramBackup(*this);
    loadhooks::releaseQuickSave(*this);
    if (AudioOutput::s_device != 0) AudioOutput::close();
    // The next load gets a coprocessor view of its own image and no pointer into this console.
    KMRD::g_rzp.detach();
    loadhooks::releaseLqPhoto(*this);
    if (s_system != nullptr) {
        releaseSystem(s_system);
        s_system = nullptr;
    }
    if (s_instance == this) s_instance = nullptr;
}

// Does nothing before a successful Load. After each frame, SRAM writes go to the writer, except in
// rollback replay, where followSramInReplay is called instead.
void KMRDEmu::RunFrame() {
    if (s_system == nullptr) return;
    loadhooks::onFrameStart(*this);
    s_system->runFrame();
    KMRD::titles::publishFlashPictureSamples(*s_system);
    if (rollbackMode() != kRollbackReplay)
        notifySramWriter();
    else
        followSramInReplay();
    s_presentCounter.store(3);
    if (titleInRange(titleNumber, 4211, 4214)) s_repeatCounter.store(0);
    // Counts down the black frames that GetFrame shows; a count still above 100 after the step
    // drops straight to 0, so 150 becomes 0 rather than 149.
    if (blankFrames != 0) {
        --blankFrames;
        if (blankFrames > 100) blankFrames = 0;
    }
}

void emulateOneFrame() {
    g_kmrdEmu.RunFrame();
}

void KMRDEmu::Reset() {
    KMRD::System::reset();
}

void KMRDEmu::GetFrame(uint32_t* pixels) {
    if (s_system == nullptr) return;
    // The frames after a reset show black; the picture left in the ring is an older one.
    if (blankFrames != 0)
        KMRD::fillBlankPicture(s_system->ppu, pixels, widthFactor);
    else
        ExportFrame(*s_system, pixels);
}

// The width is 256 x widthFactor, which is 512 for factor 2. The height is the exported lines
// minus the hidden top lines, with 224 lines taken when no console is loaded. The width is also
// the return value.
int32_t KMRDEmu::GetScreenSize(int32_t* width, int32_t* height) {
    // The lines of the picture GetFrame exports: those of the frame it takes them from.
    const int32_t lines = s_system != nullptr ? KMRD::exportedLines(s_system->ppu) : 224;
    *width = widthFactor * 256;
    *height = lines - int32_t(KMRD::nHiddenTopLines);
    return *width;
}

// Kind 0 loads a battery RAM image. Kind 1 loads a quick save and reports its whole length, with
// *done set to 0. Any other kind, a failed load or no console returns 0.
uint32_t KMRDEmu::LoadData(int32_t kind, const uint8_t* bytes, uint32_t length, int32_t headerMode, uint32_t* done) {
    if (s_system == nullptr) return 0;
    if (kind == 0) return loadBatteryRamImage(*s_system, bytes, length, headerMode, done);
    if (kind != 1 || quicksave::Load(*s_system, bytes, length) != 0) return 0;
    if (done != nullptr) *done = 0;
    return length;
}

// Kind 1 writes a quick save into the internal buffer and then copies it out. It returns 0 with no
// buffer, an empty internal buffer or a capacity below quickSaveSize, or when the written length
// is 0 or exceeds capacity.
uint32_t KMRDEmu::SaveData(int32_t kind, uint8_t* buffer, uint32_t capacity, int32_t withHeader) {
    if (s_system == nullptr) return 0;
    if (kind == 0) return saveBatteryRamImage(*s_system, buffer, capacity, withHeader != 0);
    if (kind != 1 || buffer == nullptr || quickSaveBuffer.empty() || capacity < quickSaveSize) return 0;
    const uint32_t length = quicksave::Write(*s_system, quickSaveBuffer.data(), uint32_t(quickSaveBuffer.size()));
    if (length == 0 || length > capacity) return 0;
    std::memcpy(buffer, quickSaveBuffer.data(), length);
    return length;
}

uint8_t KMRDEmu::IsSramModified() {
    return isSramModified();
}

void KMRDEmu::SetAudioMuted(int32_t flag) {
    AudioOutput::s_output.muted = flag != 0;
}

// Does nothing before a Load; Load clears both fields, so a callback set for one load does not
// carry over to the next.
void KMRDEmu::SetWriteCallback(void (*callback)(void*, int32_t), void* context) {
    if (s_system == nullptr) return;
    s_system->hostCallback = callback;
    s_system->hostCallbackContext = context;
}
