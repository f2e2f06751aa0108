#pragma once
// The StateSaver machine-state format: a 58-byte header (magic, version, SHA-1 of everything after
// byte 28, version and build texts) and blocks 1-17 of fields in a fixed order (StateSaverFields.h).
// Host pointers are stored as offsets, region pointers or page entries, renderers as kind numbers.
//
// The writer reads through a source: the live machine or a MachineSnapshot taken earlier, so a
// snapshot written later gives the stream the live writer gave at the moment of capture. The
// reader checks the whole stream before it changes anything.

#include <cstdint>

#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/StateSaverFields.h"

namespace KMRD {
struct System;
}

namespace statesaver {

inline constexpr uint32_t kMagic = 0xE40D99F3;
inline constexpr uint32_t kVersion = 6;
// Streams before this version hold the graphics coprocessor's marks of the older cache rule, which
// filled lines from RAM banks too; from it on they also hold the lines the main CPU placed.
inline constexpr uint32_t kPlacedLinesVersion = 6;
inline constexpr uint32_t kHeaderBytes = 58;
inline constexpr uint32_t kDigestOffset = 8;
inline constexpr uint32_t kDigestedFrom = 28;
inline constexpr char kVersionText[] = "2.2.0426.0";
inline constexpr char kBuildText[] = "L.ARM";
// The writer refuses a buffer below this size, whatever the stream's length.
inline constexpr uint32_t kMinimumCapacity = 0x80000;
inline constexpr uint32_t kRingValues = 32768;

// What the encodings measure pointers against, taken from the machine when a stream is written,
// a snapshot captured or a stream read.
struct Bases {
    const uint8_t* base[kBaseCount] = {};
    uint32_t size[kBaseCount] = {};
    quicksave::RegionTable regions{};
    const uint8_t* workRam = nullptr;
    uint32_t workRamSize = 0;
    const uint8_t* pageArea[2] = {};  // the main and the accelerator map's 8 KiB areas
    const uint8_t* rom = nullptr;
    uint32_t romSize = 0;
    const uint8_t* romTailPage = nullptr;
    uint32_t cartridgeRamSize = 0;  // 0 without cartridge RAM
    bool fitted[5] = {};            // by Fitted
};
Bases basesOf(KMRD::System& system);

// A source of the host values the writer encodes (StateSaver.cpp and MachineSnapshot.cpp).
class Source {
public:
    virtual ~Source() = default;
    // The host bytes of `field` in the record `recordOffset` bytes past the table's first.
    virtual const uint8_t* fetch(const Field& field, uint32_t recordOffset) = 0;
    virtual const Bases& bases() const = 0;
};

// Host bytes of a field of the live machine, as a snapshot holds them (`out` null: only counts).
// Value fields: count x hostSize (none when not held); pointers: count x pointer; cartridge RAM:
// its bytes; the DMA selector: 1 byte; the ring: u32 word, u16 read, u16 write, the waiting values.
uint32_t gather(KMRD::System& system, const Field& field, uint32_t recordOffset, uint8_t* out);
// Bytes `gather` gives at most for a field.
uint32_t hostBound(const Field& field, const Bases& bases);
// The length of gathered host bytes at `at` (the ring's depends on its indices).
uint32_t hostLength(const Field& field, const Bases& bases, const uint8_t* at);

// Writes a stream from `source`; its length, or 0 when the buffer is below kMinimumCapacity, the
// stream would not fit (nothing is written past `capacity`) or the machine holds a pointer the
// format cannot express.
uint32_t Write(Source& source, uint8_t* buffer, uint32_t capacity);
// The stream of the live machine.
uint32_t WriteState(KMRD::System& system, uint8_t* buffer, uint32_t capacity);
// A buffer size that holds any stream of this machine (at least kMinimumCapacity).
uint32_t capacityFor(KMRD::System& system);
uint32_t capacityFor(const Bases& bases);

// Mode 0: the magic; 1: also version 1 to kVersion and the digest; 2: also the body, checked whole, then
// applied into `system`. True when it passes.
bool Read(int mode, KMRD::System& system, const uint8_t* buffer, uint32_t length);
// Option 0: Read mode 2 and, when it loads, the state-load rebuild. Other options load nothing.
bool Load(KMRD::System& system, const uint8_t* buffer, uint32_t length, uint32_t option);
bool IsStateSaverData(const uint8_t* buffer, uint32_t length);

} // namespace statesaver
