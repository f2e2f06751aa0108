#pragma once
// The fixed descriptor rows of the QuickSave format, in ascending tag order: one chunk per row.

#include <cstddef>
#include <cstdint>

namespace quicksave {

// Element kinds of the stream (the encodings of QuickSave.h).
enum RowKind : uint16_t {
    kKindPlain = 0,
    kKindRecordPointer = 1,
    kKindRenderer = 2,
    kKindAudioBuffer = 3,
    kKindVramBytes = 4,
    kKindPageSlot = 5,
    kKindThroughPointer = 6,
    kKindPlainAligned = 7,
    kKindCommandCoprocessor = 8,
    kKindCartridgeRamPointer = 9,
    kKindGraphicsCoprocessor = 10,
    kKindNothing = 11,
    kKindRegionPointer = 20,
    kKindDmaChannelPointer = 27,
    kKindPlainInVram = 142,
};

inline constexpr uint32_t kCommandCoprocessorBlockBytes = 556;
inline constexpr uint8_t kCommandCoprocessorBlockMark = 16;  // the first byte of a block the reader applies
inline constexpr uint32_t kGraphicsCoprocessorBlockBytes = 797;

struct QuickSaveRow {
    uint16_t tag;
    uint16_t kind;
    uint32_t elementBytes;  // in the stream; 0: variable (the payload length comes from the record)
    uint32_t innerCount;
    uint32_t outerCount;
};

inline constexpr size_t kQuickSaveRowCount = 574;
extern const QuickSaveRow kQuickSaveRows[kQuickSaveRowCount];

// Payload bytes of a row that does not depend on the machine: element bytes x counts, or the
// coprocessor block sizes; 0 for a variable row and for kind 11.
inline uint32_t fixedPayloadLength(const QuickSaveRow& row) {
    if (row.kind == kKindNothing) return 0;
    if (row.kind == kKindCommandCoprocessor) return kCommandCoprocessorBlockBytes;
    if (row.kind == kKindGraphicsCoprocessor) return kGraphicsCoprocessorBlockBytes;
    return row.elementBytes * row.innerCount * row.outerCount;
}

// Kinds whose element is a host pointer or a page slot, stored as a 4-byte value.
inline bool storesPointer(uint16_t kind) {
    return kind == kKindRecordPointer || kind == kKindPageSlot || kind == kKindCartridgeRamPointer ||
           (kind >= 20 && kind <= 50);
}

// Index of the row with this tag, or kQuickSaveRowCount.
size_t findQuickSaveRow(uint16_t tag);

} // namespace quicksave
