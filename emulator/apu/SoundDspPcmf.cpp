// PCMF sample blocks: 9-byte blocks in audio RAM ("PCMF", 24-bit value, flags, check byte) that
// play 16 raw big-endian samples from the ROM image's PCM section instead of compressed data.
#include "emulator/apu/AudioUnit.h"

namespace KMRD {

namespace {

constexpr uint32_t kSamplesPerEntry = 16;  // a PCM data entry is 32 bytes
constexpr uint32_t kIndexEntryBytes = 6;

uint32_t read24(const uint8_t* bytes) {
    return bytes[0] | (static_cast<uint32_t>(bytes[1]) << 8) | (static_cast<uint32_t>(bytes[2]) << 16);
}

// The check value of check mode 0-3 from the two samples before the block (e2 the newer).
uint8_t checkValue(unsigned mode, int16_t e1, int16_t e2) {
    switch (mode) {
    case 0: return 0;
    case 1: return static_cast<uint8_t>(e2 >> 7);
    default: return static_cast<uint8_t>((e2 >> 7) ^ ((e2 - e1) >> 6));
    }
}

}  // namespace

uint32_t SoundDSP::pcmfOffset(const uint8_t* block, int16_t e1, int16_t e2) const {
    const uint8_t flags = block[7];
    const uint8_t check = checkValue((flags >> 2) & 3, e1, e2);
    const uint32_t value = read24(block + 4);
    // Every offset used must leave its 16 samples inside the data.
    const uint64_t samples = static_cast<uint64_t>(pcmDataSize) * kSamplesPerEntry;
    auto inside = [samples](uint32_t offset) { return offset + uint64_t{kSamplesPerEntry} <= samples; };

    if ((flags & 0x10) == 0) {
        return (block[8] == check && inside(value)) ? value : 0;
    }
    // Index lookup: follow the chain of entries from k until one carries the check value. At most
    // one step per entry, so a chain with a cycle ends.
    uint32_t k = value & 0xFFFF;
    if (pcmIndex == nullptr) return 0;
    for (uint32_t steps = 0; steps < pcmIndexSize && k < pcmIndexSize; ++steps) {
        const uint8_t* const entry = pcmIndex + static_cast<size_t>(k) * kIndexEntryBytes;
        if (entry[0] == check) {
            const uint32_t offset = read24(entry + 3);
            return inside(offset) ? offset : 0;
        }
        k = entry[1] | (static_cast<uint32_t>(entry[2]) << 8);
        if (k == 0) return 0;
    }
    return 0;
}

void SoundDSP::decodePcmf(DspVoice& voice, const uint8_t* block, int16_t* out, uint32_t half) {
    const uint8_t flags = block[7];
    voice.blockEnd = flags & 1;
    if (voice.blockEnd) voice.blockLoop = (flags >> 1) & 1;
    if (pcmData == nullptr || pcmDataSize == 0) {
        // An image without PCM data plays silence.
        for (uint32_t k = 0; k < kSamplesPerEntry; ++k) out[k] = 0;
        return;
    }
    const uint32_t offset = pcmfOffset(block, voice.samples[half + 1], voice.samples[half + 2]);
    const uint8_t* const from = pcmData + static_cast<size_t>(offset) * 2;
    for (uint32_t k = 0; k < kSamplesPerEntry; ++k) {
        out[k] = static_cast<int16_t>((from[2 * k] << 8) | from[2 * k + 1]);
    }
}

}  // namespace KMRD
