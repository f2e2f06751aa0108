#pragma once
// The StateSaver stream as one field table per block, in stream order. The writer, the reader and
// the machine snapshot all walk these tables, so the two directions and the snapshot cannot drift
// apart. A field without a place in the console record (`locate` null) is written as zeros and
// skipped on reading: the unit that would own it is not built yet.

#include <cstdint>
#include <span>

namespace KMRD {
struct System;
}

namespace statesaver {

enum class FieldKind : uint8_t {
    Value,          // `width` stream bytes per element; the host element's `hostSize` low bytes
    Relative,       // u32 offset from the field's base, 0xFFFFFFFF for null
    Region,         // u32 offset and u8 region id (the memory region table)
    PageTable,      // page entries of one page table (base: which map)
    CartridgeRam,   // the loading machine's current cartridge RAM size in bytes
    SampleRing,     // the audio sample ring with the values waiting
    DmaSelector,    // u8: 0 none, 1 the indirect address, 2 the table address
    LayerRenderer,  // u8 layer line renderer id
    RangeRenderer,  // u8 line-range renderer number
    Record,         // `count` records of `sub` fields, `stride` host bytes apart
};

// Bases of relative pointers and page tables.
enum FieldBase : uint8_t {
    kBaseNone = 0,
    kBaseSoundRam,        // the sound CPU's 64 KiB RAM (the end itself allowed)
    kBaseDspMix,          // the DSP's main and echo mix pair
    kBaseColours,         // the colour copies with bit 15 clear and set
    kBaseVram,            // VRAM and the three tile caches behind it
    kBaseTileFlags2,
    kBaseTileFlags4,
    kBaseTileFlags8,
    kBaseFrame,           // the pixels of the frame being drawn
    kBaseCartridgeRam,    // the static cartridge RAM buffer
    kBaseRom,             // the ROM image
    kBaseBwramWindow,     // the cartridge RAM buffer, at offsets where a whole 8 KiB window fits
    kBaseCount,
    kMapMain = 0,         // PageTable: the main CPU's map
    kMapAccelerator = 1,  // PageTable: the accelerator's map
};

enum FieldFlags : uint8_t {
    kMustMatch = 1,  // a size of the loading machine: another value refuses the stream
    kShared = 2,     // read between full barriers (the audio thread touches it)
    kBoolean = 4,    // stored back as 0 or 1
    kWaitLoopIndex = 8,  // a polling-loop descriptor index: above the last descriptor refuses the stream
    kAccessTime = 16,    // a page's access time (base: which map): a time its builders never give refuses the stream
};

struct Field {
    FieldKind kind;
    uint8_t width = 0;      // Value: stream bytes of one element
    uint8_t base = 0;       // Relative: a FieldBase; PageTable: the map
    uint8_t flags = 0;
    uint32_t count = 1;     // elements (records for Record)
    uint32_t hostSize = 0;  // Value: bytes of one host element (at most width)
    uint32_t stride = 0;    // host bytes between elements or records
    uint8_t* (*locate)(KMRD::System&) = nullptr;  // the first element; null: not held
    std::span<const Field> sub = {};             // Record
    uint8_t sinceVersion = 1;                    // the reader skips a field that older streams lack
    bool (*accepts)(const uint8_t* element) = nullptr;  // Value: a value the record can hold; null: any
};

// Blocks 14-17 begin with a fitted flag; their fields follow only when it is set.
enum class Fitted : uint8_t { Always, Accelerator, Coprocessor7F40, CommandCoprocessor, GraphicsCoprocessor };

struct Block {
    uint8_t number;
    Fitted fitted;
    std::span<const Field> fields;
    uint8_t sinceVersion = 1;  // the reader skips a block that older streams lack
};

// Blocks 1 to 17 in stream order.
std::span<const Block> blocks();
// Block 13 on its own.
std::span<const Field> pictureUnitFields();

// The fitted flag of a coprocessor in the loaded machine.
bool fitted(Fitted which);

} // namespace statesaver
