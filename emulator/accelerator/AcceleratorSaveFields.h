#pragma once
// Where each saved field of the accelerator lives in its record, under its QuickSave row tag. The
// state writers walk this table; io, bwram and system come from the load and are never saved.

#include <cstdint>
#include <span>

namespace KMRD {

struct KX1;

struct AcceleratorSaveField {
    uint16_t tag;
    uint32_t offset;       // from the start of KX1
    uint32_t elementSize;  // bytes of one element in the record
    uint32_t count;        // elements, elementSize apart
    bool throughPointer = false;  // the member is a pointer: the bytes it points at are saved
    bool mustMatch = false;       // a size of the loaded machine: a stream with another value is refused
    bool (*accepts)(const uint8_t* element) = nullptr;  // a value the record can hold (host order); null: any
};

std::span<const AcceleratorSaveField> acceleratorSaveFields();

// After a state load: the width-mode row and its two flags follow E, M and X again, so no stream can
// select a row outside the opcode table.
void recomputeAcceleratorModes(KX1& kx1);
// After a state load: the direct-page penalties follow D again (a stream's values are never used:
// one near the top of int32_t, or with bit 31 set, would stop the accelerator's counter).
void recomputeAcceleratorPenalties(KX1& kx1);

}  // namespace KMRD
