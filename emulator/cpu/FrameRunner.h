#pragma once
// Per-title data the frame runner compares against: the tile signatures of title 4263 and the two
// palette signatures of titles 4252-4254. They come from the game images; while a table is not
// given, its match never succeeds.

#include <cstdint>

namespace KMRD {

// Four bytes expected in the decoded 4-bpp tile cache at offset, offset + 1, offset + 16 and
// offset + 17.
struct TileSignature {
    uint16_t offset;
    uint8_t bytes[4];
};

inline constexpr int kTileSignatureCount = 56;
inline constexpr int kPaletteSignatureColours = 8;

struct FrameSignatures {
    const TileSignature* tiles = nullptr;  // kTileSignatureCount entries
    const uint16_t* paletteLow = nullptr;  // raw CGRAM entries 33-40
    const uint16_t* paletteHigh = nullptr; // raw CGRAM entries 113-120
};

inline FrameSignatures g_frameSignatures;

}  // namespace KMRD
