#pragma once
// The 4 KiB page tables every bus access goes through, one block for the main CPU and one of the
// same layout for the accelerator. An entry below 100 is a page kind; any other value is the host
// address of the 4 KiB block that backs the page (entry + (address & 0xFFF) is the byte).

#include <cstdint>
#include <cstring>

namespace KMRD {

enum PageKind : uintptr_t {
    kPageUnmapped = 0,
    kPagePictureIo = 1,           // $2000-$3FFF: picture unit, or the accelerator's registers
    kPageCpuIo = 2,               // $4000-$5FFF: the CPU I/O registers
    kPageCartRam32K = 3,          // cartridge RAM, 32 KiB per bank
    kPageCartRam8KAt6000 = 4,     // cartridge RAM, 8 KiB per bank at $6000
    kPageCommandCoprocessor = 5,
    kPageCoprocessor7F40 = 6,
    kPageAcceleratorIram = 7,     // accelerator I-RAM at $3000-$37FF
    kPageCartRam256KWindow = 8,   // cartridge RAM, 256 KiB window (accelerator BW-RAM)
    kPageAcceleratorBitmap = 9,
    kPageAcceleratorRamWindow = 10,
    kPageCartRamFirst8K = 11,     // first 8 KiB of cartridge RAM at $6000
    kPageCartRam64K = 12,         // cartridge RAM, 64 KiB per bank
};

// Entries below this value are page kinds; the host blocks all lie far above it.
inline constexpr uintptr_t kFirstHostEntry = 100;

inline constexpr int kPageCount = 4096;
inline constexpr int kScratchRamSize = 8192;

// Access times in cycle units (1/256 master cycle).
inline constexpr int16_t kAccessSlow = 2048;
inline constexpr int16_t kAccessFast = 1536;
inline constexpr int16_t kAccessAcceleratorIram = 512;
inline constexpr int16_t kAccessAcceleratorRam = 1024;  // the accelerator's BW-RAM, window and bitmap

// The times the map builders give a page (the $420D rewrite included): the main map's, and the
// accelerator map's. A restored state holding any other time is refused; a time of 0 or below would
// stop a processor's counter.
inline constexpr bool isMainMapAccessTime(int16_t time) {
    return time == kAccessSlow || time == kAccessFast || time == kAccessAcceleratorIram;
}
inline constexpr bool isAcceleratorMapAccessTime(int16_t time) {
    return isMainMapAccessTime(time) || time == kAccessAcceleratorRam;
}
// The same on an element as the state readers hold it (two bytes, host order).
inline bool holdsMainMapAccessTime(const uint8_t* element) {
    int16_t time;
    std::memcpy(&time, element, sizeof time);
    return isMainMapAccessTime(time);
}
inline bool holdsAcceleratorMapAccessTime(const uint8_t* element) {
    int16_t time;
    std::memcpy(&time, element, sizeof time);
    return isAcceleratorMapAccessTime(time);
}

// Page index of a bus address; the mask keeps a program address with its carry byte in range.
inline constexpr uint32_t pageIndex(uint32_t address24) { return (address24 >> 12) & 0xFFF; }
inline constexpr uint32_t pageIndex(uint8_t bank, uint16_t address) { return (uint32_t(bank) << 4) | (address >> 12); }

struct PageTableBlock {
    uintptr_t read[kPageCount];
    uintptr_t write[kPageCount];
    int16_t accessTime[kPageCount];
    uint8_t fastRom;                       // the $420D bit
    alignas(16) uint8_t scratchRam[kScratchRamSize];  // behind $6000-$7FFF in the 32 KiB-bank maps
};

inline bool isHostEntry(uintptr_t entry) { return entry >= kFirstHostEntry; }
inline uint8_t* hostBlock(uintptr_t entry) { return reinterpret_cast<uint8_t*>(entry); }
inline uintptr_t hostEntry(const uint8_t* block) { return reinterpret_cast<uintptr_t>(block); }

}  // namespace KMRD
