#pragma once
// The whole emulated console in one plain record: the main CPU (its base part), the event machine,
// the CPU I/O registers, work RAM, the cartridge, the bus page tables, the DMA channels and the
// members that model the other chips. One System exists per process, allocated zero-filled.
//
// Operations are declared here and defined across the .cpp files of emulator/cpu/ (and, for the
// units that own them, in their folders): the bus in Bus.cpp, the maps in MemoryMap.cpp and
// CartridgeHeader.cpp, the CPU I/O registers, the event machine, power-on and the run loops in
// files of their own. The per-access fast paths are inline at the end of this header.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "emulator/accelerator/KX1.h"
#include "emulator/apu/AudioUnit.h"
#include "emulator/coprocessors/Coprocessor7F40.h"
#include "emulator/cpu/CPU65816.h"
#include "emulator/cpu/LoadSettings.h"
#include "emulator/cpu/PageTables.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/titles/TitleHookState.h"

namespace KMRD {

// What parseCartridgeHeader reads from the internal header.
struct CartridgeDescription {
    uint8_t highMapping;     // mapping kinds 21 and 25, and chip kind 5
    uint8_t ramSizeByte;
    uint8_t mapByte;
    uint8_t typeByte;
    uint8_t romSizeByte;
    uint8_t regionByte;
    uint32_t checksum;
    uint32_t checksumComplement;
    char gameCode[5];
    char makerCode[3];
    char title[23];
};

enum InterruptVector : int { kVectorReset = 0, kVectorNativeNmi, kVectorNativeIrq, kVectorEmulationNmi, kVectorEmulationIrq };

struct System : CPU65816<System> {
    // One DMA/HDMA channel, written and read through $43x0-$43xA.
    struct DmaChannel {
        uint32_t refreshSourceOnWrite;  // while set, $43x4-$43x9 writes drop `source`
        uint16_t aAddress;              // $43x2/$43x3; with aBank one little-endian 32-bit word
        uint16_t aBank;                 // $43x4
        uint16_t indirectAddress;       // $43x5/$43x6 working copy; with indirectBank one word
        uint16_t indirectBank;          // $43x7
        uint16_t tableAddress;          // $43x8/$43x9
        int32_t step;                   // +1, -1 or 0
        uint8_t bAddress;               // $43x1
        uint16_t reserved;              // kept in saved states
        uint16_t byteCount;             // $43x5/$43x6; HDMA stores the fetched indirect address
        uint8_t toA;                    // $43x0 bit 7 kept as $80
        uint8_t pattern;                // $43x0 bits 0-2
        uint8_t control;                // $43x0 as written
        const uint8_t* source;          // HDMA data pointer cache
        uint8_t addressInUse;           // kHdmaTableAddress or kHdmaIndirectAddress: the address `source` follows
        uint8_t indirect;               // $43x0 bit 6 kept as $40
        uint8_t repeat;                 // $43xA bit 7 kept as $80
        uint8_t lineCounter;            // $43xA bits 0-6
        uint8_t transferPending;
    };

    // Which address of a channel its HDMA data pointer follows: a selector, never a pointer, so a
    // restored channel can name nothing outside itself.
    static constexpr uint8_t kHdmaTableAddress = 0;
    static constexpr uint8_t kHdmaIndirectAddress = 1;

    // ---------------------------------------------------------------- members, in record order
    uint8_t dmaActive;   // bus writes charge nothing while general DMA or HDMA runs
    uint8_t branchSkip;  // set only by a restored state; consumed by the next conditional branch

    // CPU I/O state.
    uint8_t last4016, last4200, last4201;
    uint8_t fieldParity;          // odd-frame flag, flips at every frame wrap
    int16_t currentLine;
    uint8_t versionBytes[3];      // [2] is the CPU version of $4210
    uint8_t hdmaEnable, hdmaActiveMask, hdmaDoneMask;
    uint8_t ioPort;               // $4201
    uint8_t nmiEnable, vTimerIrqEnable, hTimerIrqEnable, autoJoypadEnable;
    uint8_t multiplicand, multiplier;
    uint16_t dividend;
    uint8_t divisor;
    uint16_t quotient;
    uint16_t productOrRemainder;
    uint16_t hTimer, vTimer;      // 9 bits used
    int32_t hIrqPosition;         // cycle units within the line
    int32_t irqLine;
    uint8_t vblankFlag;
    uint8_t bankRegisters[6];     // $4800, $4801, $4804-$4807
    uint32_t workRamPortAddress;  // 17 bits, $2181-$2183

    AudioUnit audio;

    uint8_t* romImage;            // the ROM proper (after a copier header); null until loaded
    uint32_t romSize;
    uint8_t* workRamPointer;
    uint32_t workRamSize;
    uint32_t workRamSize2;        // read by the state writer
    alignas(64) uint8_t workRam[131072];

    KX1 kx1;

    uint16_t interruptVectors[5];  // indexed by InterruptVector

    uint8_t* cartridgeRam;         // the loader's buffer of kCartridgeRamCapacity bytes
    uint32_t cartridgeRamMask;     // size - 1, or 0 without RAM
    uint32_t cartridgeRamSize;
    uint8_t* acceleratorIram;      // 2 KiB, seen at $3000-$37FF with the accelerator

    uint8_t ioShadow[32768];       // last byte written to each bus address $0000-$7FFF

    // Battery-RAM write record.
    uint8_t sramWritten;
    uint16_t sramLowest;
    uint16_t sramHighest;
    uint16_t sramWriteCount;
    uint16_t sramReserved;
    // Battery-save writer counters (emulator/shell/BatteryRamWriter).
    uint8_t sramChanged;           // RAM changed since the writer last took a copy
    uint16_t framesSinceBackup;    // frames since the writer last took a copy
    uint16_t idleFrames;           // frames since the last frame with a cartridge-RAM write

    int32_t interruptHoldOff;

    PageTableBlock pages;

    DmaChannel dmaChannels[8];

    // Counter latches ($2137, $213C, $213D, $213F).
    uint16_t latchedH;
    uint8_t latchToggleH, latchToggleV;
    uint16_t latchedV;
    uint8_t counterLatched;

    // Interrupt state.
    uint8_t interruptFlags;  // bit 7 NMI pending, bit 6 IRQ pending
    uint8_t irqSources;      // bit 7 NMI raised this frame, 6 V-timer, 5 H-timer, 4 accelerator, 3 graphics coprocessor
    int32_t nmiDelay;
    int32_t irqDelay;
    uint8_t waitHalted;      // set by WAI
    uint8_t frameDone;

    // The frame's ceiling (FrameCeiling.cpp; not part of a saved state). The run loop passes while the
    // counter is at most cycleLimit: the counter value at which the frame has taken frameCeiling()
    // cycle units (ceilingCounter, moved along with every move the events make to the counter), held
    // at the largest counter a running machine reaches; within a frame it only comes down. The
    // vertical blank drops it to the bottom.
    int64_t ceilingCounter;
    int32_t cycleLimit;
    // The events the frame has dispatched, against kFrameEventBudget (a loop of events that spend no
    // cycle units never meets the ceiling); from 0 at the frame's start and its vertical blank.
    int32_t eventsDispatched;
    uint8_t ceilingReported;  // a frame since the last vertical blank ended at a limit and said so

    KPPU ppu;

    Coprocessor7F40 coprocessor7F40{.system = this};

    // The host call-out of a title's patches (KMRDEmu::SetWriteCallback): called as
    // hostCallback(hostCallbackContext, 0) by the title's BRK variants when it is set.
    void (*hostCallback)(void* context, int32_t argument);
    void* hostCallbackContext;

    Handler stepFunction;

    CartridgeDescription cartridge;

    // Fields the picture unit and the per-title code keep in the record.
    uint8_t cartridgeKind;   // 2 makes $21C2 read $20 and $21C3 read 0
    uint8_t dimArmed, dimActive;
    // A polling loop on the graphics coprocessor's status, recognised by its status read: the
    // frame runner's fast path is on while the flag is set; the descriptor is an index (WaitLoops.h).
    uint8_t waitLoopFlag;
    uint32_t waitLoopDescriptor;
    uint32_t waitLoopBase;  // bank << 16 | address of the loop's base
    TitleHookState titleHooks;
    // Power-on sets them to 0 and 1; nothing reads them.
    uint8_t hookByte;
    uint8_t hookFlag;

    // Backs the 2 KiB-step ROM page that starts 2 KiB before the ROM end: that ROM tail, then zeros,
    // so no page reads past the image.
    alignas(16) uint8_t romTailPage[4096];

    // ---------------------------------------------------------------- process-wide settings
    static inline LoadSettings s_load;
    // Timing settings, cycle units (parseCartridgeHeader writes them).
    static inline int32_t& s_lineLength = g_lineLength;
    static inline int32_t s_refreshCost = 12032;
    static inline int32_t s_hOffset = 22528;
    static inline int32_t s_refreshPosition = 137216 - 22528;
    static inline int32_t s_hblankPosition = 262144 - 22528;
    static inline int32_t s_visibleLines = 224;
    static inline int32_t s_linesPerFrame = 262;
    static inline int32_t s_autoJoypadLineOffset = 3;
    static inline uint8_t s_palFlag = 0;  // 50 Hz cartridge ($213F bit 4)
    // Off: a recognised polling loop of the graphics coprocessor is executed like any other code
    // (for the tests and benchmarks that compare the two).
    static inline bool s_waitLoopFastPath = true;

    static constexpr uint32_t kWorkRamSize = 131072;
    // The cartridge RAM buffer holds the largest size a header may declare (1024 << 8).
    static constexpr uint32_t kCartridgeRamCapacity = 256 * 1024;

    // ---------------------------------------------------------------- memory map
    static void clearMemoryMap(PageTableBlock& block);
    void mapWorkRam();
    // Latches the H and V counters at the current position ($2137 read, $4201 bit 7 falling).
    void latchCounters();
    void buildMemoryMap();          // 32 KiB-bank map (mapping kind 20)
    void buildMemoryMap64K();       // mapping kinds 21 and 25
    void buildMemoryMapChipKind3();
    void buildMemoryMapChipKind5();
    void buildMemoryMapAccelerator();
    // The host entry for the 4 KiB of ROM from `offset`, taken modulo the ROM size (a ROM must be
    // loaded). Shared by the map builders and the accelerator's ROM block registers.
    uintptr_t romEntry(uint32_t offset);
    int parseCartridgeHeader(uint8_t* image, uint32_t length);

    // ---------------------------------------------------------------- bus
    uint8_t read8(uint8_t bank, uint16_t address);
    void write8(uint8_t bank, uint16_t address, uint8_t value);
    uint16_t read16(uint32_t address24);
    void write16(uint32_t address24, uint16_t value);
    uint8_t* hostPointer(uint8_t bank, uint16_t address);
    void markSramWritten(uint8_t bank, uint16_t address, uint16_t count);
    int16_t accessTime(uint32_t address24) const { return pages.accessTime[pageIndex(address24)]; }
    // Page-kind paths of the bus (Bus.cpp); the fast paths above handle host pages.
    uint8_t readSpecial(uintptr_t kind, uint8_t bank, uint16_t address);
    void writeSpecial(uintptr_t kind, uint8_t bank, uint16_t address, uint8_t value);
    uint16_t read16Special(uintptr_t kind, uint32_t address24);
    void write16Special(uintptr_t kind, uint32_t address24, uint16_t value);

    // ---------------------------------------------------------------- CPU I/O registers
    uint8_t read8CPU(uint16_t address);
    void write8CPU(uint16_t address, uint8_t value);
    static uint8_t readJoy1H();
    // The pad registers after a state load: with `direct` the last $4016, $4200 and $4201 values
    // to the emulator object's controller; otherwise three bus writes in bank 0 ($4016 its last
    // value, $4200 rebuilt from the NMI, timer-IRQ and pad-read enables, $4201 the I/O port byte).
    void restorePadRegisters(int direct);

    // ---------------------------------------------------------------- DMA and HDMA
    void doMDMA_(int channel);
    int doHDMA_(int channel);
    int fetchHDMAEntry(DmaChannel& channel);

    // ---------------------------------------------------------------- events and interrupts
    void checkEvents();
    void lineEvent();
    void tickInterrupts();
    // An IRQ from `source` (an irqSources bit): pending now; entered after one more instruction, or
    // at the next tick when the CPU waits in WAI (which it then leaves).
    void raiseIrq(uint8_t source);
    void updateIrqPosition();
    void replanEvents();
    // Refresh, HDMA and the line end where the title's timing table puts them (power-on, the frame
    // wrap and every state load).
    void placeLineEvents() { placeLineEvents(eventPosition); }
    static void placeLineEvents(int32_t (&position)[kEventKindCount]);
    void tickKX1Interrupts();

    // ---------------------------------------------------------------- power-on and frames
    void powerOn();
    static void reset();  // the reset command, on the process's System
    // The rebuild after a state load (`quickSave`: 1 after a QuickSave, 0 after a StateSaver stream;
    // `padDirect`: the pad registers go to the controller as they stand): the picture unit's derived
    // state, the audio read index, the pad registers, the DSP's checks, then s_clearOutputHook.
    void afterStateLoad(int quickSave, int padDirect);
    // Before every state save: the fields kept lazily are written out (the picture unit's layer
    // pointers, the DSP queue's delays), so every save path stores the same bytes.
    void beforeStateSave();
    // Set by the display side: the LqPhoto filter starts again from a cleared picture after a load.
    static inline void (*s_clearOutputHook)() = nullptr;
    void runFrame();
    // The frame's ceiling and event budget: set when a run loop starts; moveCounter is how the events
    // (line end, timer IRQs) set the counter, the ceiling moving with it; finishFrame is the vertical
    // blank's end of the frame; endFrameAtCeiling and endFrameOverBudget end a frame that passed a
    // limit and report the timing state.
    void startFrameCeiling();
    void moveCounter(int64_t to);
    void finishFrame();
    void endFrameAtCeiling();
    void endFrameOverBudget();
    void runLoop();
    void runLoopKX1();
    void runLoopCoprocessor7F40();
    void runLoopTitle4382();
    void runLoopTitles4252();
    void runLoopTitles4255();
    void runLoopTitles4258();
    void runSMP();
    // In place of one main-CPU step while waitLoopFlag is set: passes over the recognised polling
    // loop up to the next event. False, with the flag cleared, when the step must run instead (an
    // interrupt pending, or the CPU not on a loop instruction the recorded loop names).
    bool skipWaitLoop();
};

// $4218: port 1 low byte of the automatic pad read.
uint8_t readJoypad1Low();

// ==================================================================== inline fast paths

inline System& CPU65816<System>::system() { return static_cast<System&>(*this); }

// Every line end moves the counter: inline, a few instructions.
inline void System::moveCounter(int64_t to) {
    if (to < INT32_MIN) to = INT32_MIN;
    ceilingCounter += to - cycles;
    cycles = int32_t(to);
    if (ceilingCounter < cycleLimit) cycleLimit = ceilingCounter < INT32_MIN ? INT32_MIN : int32_t(ceilingCounter);
}

inline uint8_t System::read8(uint8_t bank, uint16_t address) {
    const uintptr_t entry = pages.read[pageIndex(bank, address)];
    if (isHostEntry(entry)) [[likely]]
        return hostBlock(entry)[address & 0xFFF];
    return readSpecial(entry, bank, address);
}

inline void System::write8(uint8_t bank, uint16_t address, uint8_t value) {
    const uint32_t index = pageIndex(bank, address);
    if (!dmaActive) cycles += pages.accessTime[index];
    const uintptr_t entry = pages.write[index];
    if (isHostEntry(entry)) [[likely]] {
        hostBlock(entry)[address & 0xFFF] = value;
        return;
    }
    writeSpecial(entry, bank, address, value);
}

inline uint16_t System::read16(uint32_t address24) {
    address24 &= 0xFFFFFF;
    if ((address24 & 0xFFF) == 0xFFF) {
        const uint32_t next = (address24 + 1) & 0xFFFFFF;
        const uint8_t low = read8(uint8_t(address24 >> 16), uint16_t(address24));
        return uint16_t(low | read8(uint8_t(next >> 16), uint16_t(next)) << 8);
    }
    const uintptr_t entry = pages.read[address24 >> 12];
    if (isHostEntry(entry)) [[likely]] {
        const uint8_t* p = hostBlock(entry) + (address24 & 0xFFF);
        return uint16_t(p[0] | p[1] << 8);
    }
    return read16Special(entry, address24);
}

inline void System::write16(uint32_t address24, uint16_t value) {
    address24 &= 0xFFFFFF;
    if ((address24 & 0xFFF) == 0xFFF) {
        const uint32_t next = (address24 + 1) & 0xFFFFFF;
        write8(uint8_t(address24 >> 16), uint16_t(address24), uint8_t(value));
        write8(uint8_t(next >> 16), uint16_t(next), uint8_t(value >> 8));
        return;
    }
    const uint32_t index = address24 >> 12;
    if (!dmaActive) cycles += 2 * pages.accessTime[index];
    const uintptr_t entry = pages.write[index];
    if (isHostEntry(entry)) [[likely]] {
        uint8_t* p = hostBlock(entry) + (address24 & 0xFFF);
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        return;
    }
    write16Special(entry, address24, value);
}

inline uint8_t* System::hostPointer(uint8_t bank, uint16_t address) {
    const uintptr_t entry = pages.read[pageIndex(bank, address)];
    if (isHostEntry(entry)) return hostBlock(entry) + (address & 0xFFF);
    if (!s_load.acceleratorFitted) return nullptr;
    switch (entry) {
        case kPageCartRam256KWindow:
            return cartridgeRam ? cartridgeRam + ((address + (bank & 3u) * 0x10000u) & cartridgeRamMask) : nullptr;
        case kPageAcceleratorRamWindow:
            return kx1.cpuWindow ? kx1.cpuWindow + (address & 0x1FFF) : nullptr;
        case kPageAcceleratorIram:
            return acceleratorIram ? acceleratorIram + (address & 0x7FF) : nullptr;
        default:
            return nullptr;
    }
}

// ---- CPU operations on the bus

// A byte at the program address: its page found once for the charge and the read (read8 would
// find it again). The fetches and the immediates differ only in how they advance the program word.
inline void System::latchCounters() {
    const int32_t lineLength = s_lineLength;
    const int64_t c = cycles;
    int64_t h;
    if (c > lineLength) {
        h = c + s_hOffset - lineLength;
        latchedV = uint16_t(currentLine + 1);
    } else {
        h = c + s_hOffset;
        latchedV = uint16_t(currentLine);
    }
    latchedH = uint16_t(uint32_t(h) * 341u / uint32_t(lineLength));
    counterLatched = 1;
}

inline uint8_t CPU65816<System>::programByte(uint32_t pc) {
    System& sys = system();
    const uint32_t index = pageIndex(pc);
    cycles += sys.pages.accessTime[index];
    const uintptr_t entry = sys.pages.read[index];
    if (isHostEntry(entry)) [[likely]]
        return hostBlock(entry)[pc & 0xFFF];
    return sys.readSpecial(entry, uint8_t(pc >> 16), uint16_t(pc));
}

// Two bytes at the program address, both charged at the first byte's page; the high byte comes
// from the 24-bit successor.
inline uint16_t CPU65816<System>::programWord(uint32_t pc) {
    System& sys = system();
    const uint32_t index = pageIndex(pc);
    cycles += 2 * sys.pages.accessTime[index];
    const uintptr_t entry = sys.pages.read[index];
    if (isHostEntry(entry) && (pc & 0xFFF) != 0xFFF) [[likely]] {
        const uint8_t* p = hostBlock(entry) + (pc & 0xFFF);
        return uint16_t(p[0] | p[1] << 8);
    }
    return sys.read16(pc);
}

inline uint8_t CPU65816<System>::fetch8() {
    const uint32_t pc = programCounter;
    const uint8_t value = programByte(pc);
    programCounter = pc + 1;
    return value;
}

inline uint8_t CPU65816<System>::fetch8Latch() {
    const uint8_t value = fetch8();
    openBus = value;
    return value;
}

inline uint16_t CPU65816<System>::fetch16() {
    const uint32_t pc = programCounter;
    const uint16_t value = programWord(pc);
    programCounter = pc + 2;
    return value;
}

inline uint16_t CPU65816<System>::fetch16Latch() {
    const uint16_t value = fetch16();
    openBus = uint8_t(value >> 8);
    return value;
}

inline uint32_t CPU65816<System>::fetch24() {
    System& sys = system();
    const uint32_t pc = programCounter;
    const uint8_t bank = uint8_t(pc >> 16);
    cycles += 3 * sys.accessTime(pc);
    const uint32_t b0 = sys.read8(bank, uint16_t(pc));
    const uint32_t b1 = sys.read8(bank, uint16_t(pc + 1));
    const uint32_t b2 = sys.read8(bank, uint16_t(pc + 2));
    programCounter = pc + 3;
    return b0 | b1 << 8 | b2 << 16;
}

inline uint32_t CPU65816<System>::fetch24Latch() {
    const uint32_t value = fetch24();
    openBus = uint8_t(value >> 16);
    return value;
}

inline uint16_t CPU65816<System>::load16(uint32_t address24) {
    System& sys = system();
    cycles += 2 * sys.accessTime(address24);
    const uint16_t value = sys.read16(address24);
    openBus = uint8_t(value >> 8);
    return value;
}

inline uint32_t CPU65816<System>::load24(uint16_t address) {
    System& sys = system();
    cycles += 3 * sys.accessTime(address);
    const uint32_t b0 = sys.read8(0, address);
    const uint32_t b1 = sys.read8(0, uint16_t(address + 1));
    const uint32_t b2 = sys.read8(0, uint16_t(address + 2));
    openBus = uint8_t(b2);
    return b0 | b1 << 8 | b2 << 16;
}

inline void CPU65816<System>::push8(uint8_t value) {
    system().write8(0, s, value);
    s = uint16_t(s - 1);
    if (flagE) s = uint16_t(0x0100 | (s & 0xFF));
}

inline void CPU65816<System>::push16(uint16_t value) {
    System& sys = system();
    sys.write8(0, s, uint8_t(value >> 8));
    s = uint16_t(s - 1);
    sys.write8(0, s, uint8_t(value));
    s = uint16_t(s - 1);
    if (flagE) s = uint16_t(0x0100 | (s & 0xFF));
}

inline void CPU65816<System>::push24(uint32_t address24) {
    system().write8(0, s, uint8_t(address24 >> 16));
    s = uint16_t(s - 1);
    if (flagE) s = uint16_t(0x0100 | (s & 0xFF));
    push16(uint16_t(address24));
}

inline uint8_t CPU65816<System>::pull8() {
    System& sys = system();
    s = uint16_t(s + 1);
    cycles += sys.accessTime(s);
    return sys.read8(0, s);
}

inline uint16_t CPU65816<System>::pull16() {
    const uint8_t low = pull8();
    const uint8_t high = pull8();
    if (flagE) s = uint16_t(0x0100 | (s & 0xFF));
    return uint16_t(low | high << 8);
}

inline uint32_t CPU65816<System>::pull24() {
    const uint16_t word = pull16();
    const uint8_t bank = pull8();
    if (flagE) s = uint16_t(0x0100 | (s & 0xFF));
    return word | uint32_t(bank) << 16;
}

inline uint8_t CPU65816<System>::getP() {
    if (pStale) {
        uint8_t p = uint8_t(flagC | flagZ << 1 | flagI << 2 | flagD << 3 | flagX << 4 | flagM << 5 | flagV << 6 |
                            flagN << 7);
        if (flagE) p |= 0x30;
        pCache = p;
        pStale = 0;
    }
    return pCache;
}

inline void CPU65816<System>::updateWidthMode() {
    accumulator16 = (flagE | flagM) ? 0 : 1;
    index8 = (flagE | flagX) ? 2 : 0;
    widthMode = uint8_t(accumulator16 + index8);
}

inline void CPU65816<System>::recomputeDirectPenalties() {
    directPenalty = (d & 0xFF) ? internalCycle : 0;
    directIndexedPenalty = internalCycle + directPenalty;
}

}  // namespace KMRD
