#pragma once
// The QuickSave machine-state format: a 12-byte header (magic, total length, checksum) and chunks
// in ascending tag order, one per descriptor row (QuickSaveRows.h), then the end mark 0F FF and
// zero padding to a multiple of 4. Host pointers are stored as offsets, region offsets or page kinds.

#include <cstddef>
#include <cstdint>
#include <string>

namespace KMRD {
struct System;
}

namespace quicksave {

inline constexpr uint32_t kMagicWriting = 0x1357246B;
inline constexpr uint32_t kMagicComplete = 0x1357246C;
inline constexpr uint32_t kMagicOldA = 0x6A245713;
inline constexpr uint32_t kMagicOldB = 0x6B245713;
inline constexpr uint32_t kHeaderBytes = 12;
inline constexpr uint32_t kLengthLimit = 0xF0000;  // a complete QuickSave is shorter
inline constexpr uint32_t kNullPointer = 0x89ABCDEF;
inline constexpr uint32_t kNoRegion = 0xFF000000;

// Sum of the little-endian words from byte 12 to total; 0 for a total of 12 or less.
uint32_t Checksum(const uint8_t* buffer, uint32_t total);
void PushBE32(uint8_t*& cursor, uint32_t value);
void ReadBE32(uint32_t& destination, const uint8_t*& cursor);

// The memory region table of a stream: work RAM, mapped ROM, cartridge RAM, accelerator I-RAM, VRAM.
struct MemoryRegion {
    const uint8_t* base;
    uint32_t size;
    uint8_t id;
};
struct RegionTable {
    MemoryRegion regions[5];
};
void BeginStream(KMRD::System& system, RegionTable& table);
uint32_t encodeRegionPointer(const RegionTable& table, const uint8_t* pointer);
// Null for kNullPointer, an unknown id or an offset beyond its region.
uint8_t* decodeRegionPointer(const RegionTable& table, uint32_t value);

// A memory-map page slot: page kinds 0-99 as they are; host pointers into the map's 8 KiB page
// area (100 + offset), work RAM (8,292 + offset) or the ROM (139,364 + offset). `pageArea` is the page
// area of the map the slot belongs to (the main CPU's or the accelerator's).
inline constexpr uint32_t kSlotPageArea = 100;
inline constexpr uint32_t kSlotWorkRam = 8292;
inline constexpr uint32_t kSlotRom = 139364;
// False for a pointer that lies in none of these.
bool encodePageSlot(KMRD::System& system, const uint8_t* pageArea, uintptr_t slot, uint32_t& value);
// False for a value whose 4 KiB page would reach past its base.
bool decodePageSlot(KMRD::System& system, uint8_t* pageArea, uint32_t value, uintptr_t& slot);

// A chunk header: 2 bytes (length in the high 4 bits) for payloads of 1 to 15 bytes, else 6 (a zero
// length nibble, then the length as a big-endian u32). Returns the bytes written.
uint32_t writeChunkHeader(uint8_t* out, uint16_t tag, uint32_t length);
// The total length for `chunkBytes` of chunks including the end mark: 12 + chunkBytes + the zero
// bytes that reach the next multiple of 4.
inline uint32_t totalLength(uint32_t chunkBytes) {
    return (kHeaderBytes + chunkBytes + 3) & ~3u;
}

// Bytes a QuickSave of this machine takes (the buffer size Write needs).
uint32_t boundFor(KMRD::System& system);

// Writes a complete QuickSave; its total length, or 0 when it would not fit the capacity (then
// the buffer holds no valid QuickSave). Only the layer pointers are refreshed from the layer
// registers first (KPPU::refreshLayerPointers); nothing else of the machine changes.
uint32_t Write(KMRD::System& system, uint8_t* buffer, uint32_t capacity);

// Reads a chunk stream of `limit` bytes. The whole stream is checked first (bounds, tag order,
// lengths, pointers, the fitted coprocessors of QuickSaveMachine.h); only a stream that passes is
// applied, so a refused one leaves the machine as it was. `padRegistersSeen` tells whether the $4200 shadow
// row was present. On a refusal the error line is in `error`.
bool Read(KMRD::System& system, const uint8_t* stream, uint32_t limit, bool& padRegistersSeen, std::string& error);

// A whole QuickSave of `length` bytes: magic, length and checksum checked (the two old magics
// without), then Read. 0 when loaded, 1 otherwise (machine unchanged).
uint32_t Load(KMRD::System& system, const uint8_t* bytes, uint32_t length);

} // namespace quicksave
