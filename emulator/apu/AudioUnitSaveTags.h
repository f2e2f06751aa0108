// Where each saved field of the audio unit's sound-CPU part lives, under its state tag. The save
// and load code walks this table; the DSP part's tags join it with the DSP.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace KMRD {

struct AudioSaveField {
    uint16_t tag;
    uint32_t offset;       // from the start of AudioUnit
    uint32_t elementSize;  // bytes of one element
    uint32_t count;        // elements
    uint32_t stride;       // bytes between elements (== elementSize when contiguous)
};

std::span<const AudioSaveField> audioUnitSaveFields();

}  // namespace KMRD
