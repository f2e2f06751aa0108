/*
 * Defines the per-title rule tables, each default-constructed empty with no data, so no
 * data-driven rule matches until a table is filled.
 */
#include "emulator/ppu/CgramTitleData.h"

namespace KMRD::ppu::cgramdata {

Title4102 g_title4102;
ColourCode g_colourCode[4];
OpTables g_opTables[2];
GreyRows g_greyRows[2];
Scale25 g_scale25[2];
WhiteBlend g_whiteBlend[4];
DimRows g_dimRows[5];
SwapTriples g_swapTriples[2];
TrueRows g_trueRows[3];
FlashSets g_flashSets[3];
Lightening g_lightening[3];
ReferencePalette g_referencePalettes[3][9];
FlashRuns g_flashRuns[3];
TintRows g_tintRows[3];
Patch g_patch;

// Assigning {} resets every struct, including the nine reference palettes of each title, clearing
// present flags, arrays and the FlashSets vectors.
void clearAll() {
    g_title4102 = {};
    for (auto& d : g_colourCode) d = {};
    for (auto& d : g_opTables) d = {};
    for (auto& d : g_greyRows) d = {};
    for (auto& d : g_scale25) d = {};
    for (auto& d : g_whiteBlend) d = {};
    for (auto& d : g_dimRows) d = {};
    for (auto& d : g_swapTriples) d = {};
    for (auto& d : g_trueRows) d = {};
    for (auto& d : g_flashSets) d = {};
    for (auto& d : g_lightening) d = {};
    for (auto& title : g_referencePalettes)
        for (auto& d : title) d = {};
    for (auto& d : g_flashRuns) d = {};
    for (auto& d : g_tintRows) d = {};
    g_patch = {};
}

} // namespace KMRD::ppu::cgramdata
