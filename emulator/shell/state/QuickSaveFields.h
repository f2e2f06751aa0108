#pragma once
// Where the data of each QuickSave row lives in the console record: one field table per unit, in
// the style of the audio unit's save fields. A row without a field is written as zeros of its
// length (the power-on state of a unit not built yet) and skipped on reading.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace KMRD {
struct System;
}

namespace quicksave {

struct QuickSaveField {
    uint16_t tag;
    uint32_t hostSize;  // bytes of one element in the record (0: the row's variable length)
    uint32_t count;     // elements (inner x outer count of the row)
    uint32_t stride;    // bytes between elements in the record
    uint8_t* (*locate)(KMRD::System& system);  // the first element
    bool mustMatch = false;  // a size of the loaded machine: a stream with another value is refused
    uint32_t inner = 0;        // rows over several records: elements per record (0: one run)
    uint32_t outerStride = 0;  // bytes between those records
    uint32_t held = 0;         // elements the record holds when fewer than the row's (0: all); the rest
                               // are zeros in the stream and skipped on reading
    uint8_t renderer = 0;      // kind 2 rows: kLayerRenderers or kLineRangeRenderer
    uint32_t streamSize = 0;   // plain rows: bytes of an element in the stream when wider than in the
                               // record (zero-extended; 0: hostSize)
    // Pointer rows the record does not keep (it indexes from the base instead): written as this fixed
    // offset from the kind's base; reading takes nothing from the stream (0: a kept pointer).
    int32_t impliedOffset = 0;
    // Fields of a unit's own table: the element lies this far into what locate returns, or, when
    // throughPointer, at the pointer stored there.
    uint32_t recordOffset = 0;
    bool throughPointer = false;
    // Page-slot rows: the 8 KiB page area of the map they hold (null: the main map's).
    uint8_t* (*pageArea)(KMRD::System& system) = nullptr;
    // Plain rows: whether the record can hold an element (host order); another value refuses the
    // stream (null: any value).
    bool (*accepts)(const uint8_t* element) = nullptr;
};

inline constexpr uint8_t kLayerRenderers = 1;
inline constexpr uint8_t kLineRangeRenderer = 2;

// The first element of a field in the console record (null: nothing to save or load).
inline uint8_t* locateField(const QuickSaveField& field, KMRD::System& system) {
    uint8_t* base = field.locate(system);
    if (base == nullptr) return nullptr;
    base += field.recordOffset;
    if (!field.throughPointer) return base;
    uint8_t* target;
    std::memcpy(&target, base, sizeof target);
    return target;
}

// The record address of element i of a field.
inline uint8_t* elementAddress(const QuickSaveField& field, uint8_t* base, uint32_t i) {
    if (field.inner == 0) return base + size_t(i) * field.stride;
    return base + size_t(i / field.inner) * field.outerStride + size_t(i % field.inner) * field.stride;
}

// The System record's own fields: CPU, memory map, work and cartridge RAM, VRAM, I/O shadow.
std::span<const QuickSaveField> systemSaveFields();
// The picture unit's fields (its record in emulator/ppu, read as it stands). Pointers it rebuilds
// after a load are still stored, so a stream carries the whole state the rows name.
std::span<const QuickSaveField> pictureUnitSaveFields();
// The $7F40 coprocessor's fields (rows 0x100-0x12C).
std::span<const QuickSaveField> coprocessor7F40SaveFields();
// The accelerator's fields (KMRD::acceleratorSaveFields() bound to the console's accelerator).
std::span<const QuickSaveField> acceleratorRecordFields();
// The per-title hook state's fields (the hook record and the per-title words other units keep).
std::span<const QuickSaveField> titleHookSaveFields();

// Kind 8: the command coprocessor's block (its mark byte, then the unit's saved fields with words
// big-endian) from the unit and back. A block with another first byte is not applied.
void writeCommandCoprocessorBlock(uint8_t* out);
void readCommandCoprocessorBlock(const uint8_t* in);

// A unit that stores its row as one fixed block of its own layout (the coprocessor state kinds):
// it writes the whole payload and reads it back; a block it does not accept changes nothing.
struct QuickSaveBlock {
    uint16_t tag;
    void (*write)(uint8_t* out);
    void (*read)(const uint8_t* in);
};

// The units' blocks.
std::span<const QuickSaveBlock> unitSaveBlocks();

// The binding of one row: a System field, an audio-unit field, a unit's block, or none.
struct RowBinding {
    const QuickSaveField* field = nullptr;
    int audioField = -1;  // index into KMRD::audioUnitSaveFields()
    const QuickSaveBlock* block = nullptr;
};

// Bindings of all rows, in row order (built once).
const std::vector<RowBinding>& rowBindings();

// Every registered field against its row: a field without a row, of another width or count, or
// bound twice gives one line each. Empty when all agree.
std::vector<std::string> checkFieldTables();
// The tags of the rows without a field, for the start-up check and the tests.
std::vector<uint16_t> unboundRows();

} // namespace quicksave
