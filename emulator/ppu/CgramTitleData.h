// Per-title reference and replacement colours of the CGRAM block rules. These are the games' own
// palettes; the tables hold none by default, so no data-driven rule fires until a title's data is
// installed (tests install synthetic references through the same tables). Each entry is marked
// present once filled; an absent entry never matches.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace KMRD::ppu::cgramdata {

// Title 4102: white rows of a flash (A at entries 224 and 240, B elsewhere in the two rows).
struct Title4102 {
    bool present = false;
    uint16_t a = 0, b = 0;
    uint16_t darker = 0;
};

// Titles 4150-4153: the colour-code rule and the count-512 rows.
struct ColourCode {
    bool present = false;
    uint16_t firstColour = 0;             // first colour of a 32-byte block that selects the rule
    std::array<uint32_t, 11> pairs{};     // pairs A-K: entry after the start (low) and the next (high)
    std::array<uint16_t, 16> set99{};     // code 99's colours (variant 2)
    uint16_t current78 = 0, current79 = 0; // guard of the count-512 row
    // Title 4151 only.
    std::array<uint16_t, 16> whitePattern{};
    std::array<uint16_t, 16> currentRow{};
    uint16_t grey = 0, colour3 = 0;
    std::array<uint16_t, 4> colours11{};
    std::array<uint16_t, 2> pair80{};
    std::array<uint16_t, 15> current81{};
};

// Titles 4170 and 4172: two reference palettes (new bytes 34-127 and 34-159, the first entry of
// each 16-entry row not compared) with op tables for entries 16-79.
struct OpTables {
    bool present = false;
    std::array<uint8_t, 160> reference1{}, reference2{};
    std::array<uint32_t, 64> ops1{}, ops2{};
    uint16_t grey = 0; // op 0x12
};

// Titles 4200 and 4201: the grey pattern of entries 48-79 and its darker grey.
struct GreyRows {
    bool present = false;
    std::array<uint16_t, 32> pattern{};
    uint16_t darker = 0;
};

// Titles 4228 and 4380.
struct Scale25 {
    bool present = false;
    std::array<uint8_t, 32> reference{};                 // new bytes 126-157 of the start-2 block
    std::array<std::array<uint8_t, 32>, 8> rows{};       // 32-byte rows at start 64 or 96
};

// Titles 4230-4233.
struct WhiteBlend {
    bool present = false;
    std::array<uint16_t, 11> current65{};  // current entries 65-75 of the white 16-byte block
    std::array<uint16_t, 8> colours{};     // its replacement
    std::array<int32_t, 31> index{};       // entries blended, ended by a negative value
    std::array<int32_t, 122> white{};      // {entry, colour} pairs, ended by a negative entry
    std::array<uint16_t, 32> vram{};       // VRAM words from byte 0xB000 on
    std::array<uint16_t, 15> new241{};     // new entries 241-255
    std::array<uint16_t, 15> colours241{}; // their replacement
};

// Titles 4271-4275: four 15-colour references of new entries 17-31, 33-47, 49-63 and 81-95.
struct DimRows {
    bool present = false;
    std::array<std::array<uint16_t, 15>, 4> rows{};
};

// Titles 4290 and 4291: the triples of entries 33-35.
struct SwapTriples {
    bool present = false;
    std::array<uint16_t, 3> p{}, q{};
};

// Titles 4295-4297: 30-value rows of bytes 226-255 (a negative value matches any byte; a
// replacement with bit 15 set keeps the new byte).
struct TrueRows {
    bool present = false;
    std::array<int16_t, 30> newReference{}, trueReference{};
    std::array<uint16_t, 30> replacement{};
};

// Titles 4298-4300: remembered colour sets that a white flash may be softened to.
struct FlashSets {
    std::vector<std::array<uint16_t, 14>> group1, group2;
};

// Titles 4319, 4320 and 4405.
struct Lightening {
    bool present = false;
    std::array<std::array<uint16_t, 2>, 32> listed{}; // {entry, expected colour or 0xFFFF}
    std::array<uint16_t, 37> marked{};                // entries 33-95 checked for 0x7F78
    std::array<uint16_t, 256> table{};                // their colours to recompute from
};

// Titles 4327, 4328 and 4388: nine reference palettes tried in order.
struct ReferencePalette {
    bool present = false;
    std::array<uint8_t, 256> bytes{};
    std::array<uint8_t, 30> replacement{};
};

// Titles 4361, 4362 and 4373.
struct FlashRuns {
    bool present = false;
    std::array<uint16_t, 48> pattern{};  // new entries 192-239; the second pattern uses 192-207, 224-239
    std::array<uint16_t, 32> pattern2{};
    std::array<uint16_t, 16> run{};      // the flash run
    std::array<uint16_t, 16> colours{};  // blended into entries 80-95
};

// Titles 4370, 4375 and 4376.
struct TintRows {
    bool present = false;
    std::array<int32_t, 80> reference{}; // new entries 64-143, a negative value matches any colour
    std::array<uint16_t, 16> set80{}, set128{};
};

// Title 4397.
struct Patch {
    bool present = false;
    std::array<uint16_t, 6> colours{};
};

// Tables indexed by the title's place in its group (title - first title of the group).
extern Title4102 g_title4102;
extern ColourCode g_colourCode[4];       // 4150-4153
extern OpTables g_opTables[2];           // 4170, 4172
extern GreyRows g_greyRows[2];           // 4200, 4201
extern Scale25 g_scale25[2];             // 4228, 4380
extern WhiteBlend g_whiteBlend[4];       // 4230-4233
extern DimRows g_dimRows[5];             // 4271-4275
extern SwapTriples g_swapTriples[2];     // 4290, 4291
extern TrueRows g_trueRows[3];           // 4295-4297
extern FlashSets g_flashSets[3];         // 4298-4300
extern Lightening g_lightening[3];       // 4319, 4320, 4405
extern ReferencePalette g_referencePalettes[3][9]; // 4327, 4328, 4388
extern FlashRuns g_flashRuns[3];         // 4361, 4362, 4373
extern TintRows g_tintRows[3];           // 4370, 4375, 4376
extern Patch g_patch;                    // 4397

// Clears every table back to its empty state.
void clearAll();

} // namespace KMRD::ppu::cgramdata
