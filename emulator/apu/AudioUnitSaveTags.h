// Where each saved field of the audio unit lives, under its state tag, and how it is converted.
// The save and load code walks this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace KMRD {

// How a field's bytes are stored: as they stand, or converted from a host pointer.
enum class AudioSaveConversion : uint8_t {
    None,
    RamPosition,     // a pointer into audio RAM, stored as a u32 offset from the start of RAM
    MixDestination,  // mainMix or echoMix, stored as a u32: 0 main, 1 echo
    RingSamples,     // the output ring's samples, reached through the ring pointer, as raw bytes
};

struct AudioSaveField {
    uint16_t tag;
    uint32_t offset;       // from the start of AudioUnit
    uint32_t elementSize;  // bytes of one element in the record
    uint32_t count;        // elements
    uint32_t stride;       // bytes between elements (== elementSize when contiguous)
    AudioSaveConversion conversion = AudioSaveConversion::None;
};

struct AudioUnit;

std::span<const AudioSaveField> audioUnitSaveFields();

// Bytes one element of field takes in a saved state.
uint32_t storedElementSize(const AudioSaveField& field);
// Element index of field as saved (storedElementSize bytes, host byte order) and back. A restored
// RAM position is limited to the end of RAM; SoundDSP::afterStateLoad checks the rest.
void saveElement(const AudioUnit& unit, const AudioSaveField& field, uint32_t index, uint8_t* out);
void loadElement(AudioUnit& unit, const AudioSaveField& field, uint32_t index, const uint8_t* in);

}  // namespace KMRD
