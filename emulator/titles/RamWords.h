#pragma once
// Words and runs of work RAM and video RAM as the per-title code compares and rewrites them directly
// (no bus access, nothing charged). Work-RAM offsets are bank-$7E offsets, wrapped to the 128 KiB, so
// an offset built from a game register never leaves the array.

#include <cstdint>
#include <cstring>
#include <span>

#include "emulator/cpu/System.h"
#include "emulator/titles/PictureUnitAccess.h"

namespace KMRD::titles {

inline constexpr uint32_t kWorkRamMask = 0x1FFFF;

inline uint16_t workRamWord(const System& sys, uint32_t offset) {
    return uint16_t(sys.workRam[offset & kWorkRamMask] | sys.workRam[(offset + 1) & kWorkRamMask] << 8);
}

inline void setWorkRamWord(System& sys, uint32_t offset, uint16_t word) {
    sys.workRam[offset & kWorkRamMask] = uint8_t(word);
    sys.workRam[(offset + 1) & kWorkRamMask] = uint8_t(word >> 8);
}

// Whether the bytes from `offset` equal `bytes`; a run past the end of work RAM never matches.
inline bool workRamEquals(const System& sys, uint32_t offset, std::span<const uint8_t> bytes) {
    return offset <= sizeof(sys.workRam) && bytes.size() <= sizeof(sys.workRam) - offset &&
           std::memcmp(sys.workRam + offset, bytes.data(), bytes.size()) == 0;
}

// Whether the words from `wordAddress` on (wrapping at 32 K words) equal `words`.
inline bool vramEquals(const KPPU& k, uint16_t wordAddress, std::span<const uint16_t> words) {
    for (size_t i = 0; i < words.size(); ++i)
        if (vramWord(k, uint16_t(wordAddress + i)) != words[i]) return false;
    return true;
}

}  // namespace KMRD::titles
