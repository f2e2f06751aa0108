/*
 * Prepares the per-title state when a title loads. It resets the stored settings, picks the
 * title's row of kind bytes and parameters, and resets and configures the flicker analysis. It
 * then clears the RGB565 pictures and points the work RAM view and the hook slots at the loaded
 * system, or unbinds them without one. The stored settings and lookup tables are kept for
 * loadSettings().
 */
#include "emulator/video/flash/lqphoto/LoadSetUp.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "emulator/cpu/System.h"
#include "emulator/video/flash/lqphoto/FlickerAnalysis.h"
#include "emulator/video/flash/lqphoto/Rgb565Frames.h"
#include "emulator/video/flash/lqphoto/TitleWatch.h"

namespace lqphoto {

namespace {

LoadSettings g_settings;

// A row whose first parameter equals this value keeps the default parameters instead of its own.
constexpr float kFixed = -1.0f;  // marks "the fixed parameters"

struct TitleRange {
    uint16_t first, last;
};

// True when any of the inclusive ranges contains the title.
bool inRanges(uint16_t title, std::initializer_list<TitleRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [title](TitleRange r) { return title >= r.first && title <= r.last; });
}

// The eight lookup tables: their values are ours (no filter reads them); ramps of different slopes.
struct LookupTables {
    uint8_t tables[8][256];
    LookupTables() {
        for (int t = 0; t < 8; ++t)
            for (int i = 0; i < 256; ++i) tables[t][i] = uint8_t(std::min(255, i * (t + 1) / 4));
    }
};
const LookupTables g_lookup;

// The two 80-byte tails after the block luminance maps: ours, and zero like the black top lines the
// analysed picture always starts with.
constexpr uint8_t kTail[2][80] = {};

} // namespace

const LoadSettings& loadSettings() {
    return g_settings;
}

void setUpForTitle(uint16_t title, KMRD::System* sys) {
    g_settings = LoadSettings{};
    for (int t = 0; t < 8; ++t) g_settings.lookupTables[size_t(t)] = g_lookup.tables[t];
    // Copied before any row runs, so it holds the parameters of a freshly reset LoadSettings.
    const std::array<float, 4> fixed = g_settings.parameters;
    auto row = [&](std::array<uint8_t, 5> kinds, std::array<float, 4> parameters) {
        g_settings.enable = 1;
        g_settings.kindBytes = kinds;
        g_settings.parameters = parameters[0] == kFixed ? fixed : parameters;
    };
    // Checked in order; a title in no row keeps enable at 0 and the default parameters.
    if (title == 4175)
        row({0, 1, 0, 0, 0}, {kFixed});
    else if (inRanges(title, {{4184, 4187}}))
        row({0, 1, 0, 0, 0}, {-100.0f, 0.2f, 0.1f, 0.08f});
    else if (inRanges(title, {{4196, 4196}, {4245, 4247}, {4261, 4261}, {4271, 4275}, {4290, 4291}}))
        row({0, 0, 0, 0, 0}, {0.0f, 0.1f, 0.2f, 0.0f});
    else if (inRanges(title, {{4209, 4210}, {4243, 4243}, {4248, 4248}, {4295, 4297}, {4310, 4312}, {4316, 4318},
                              {4327, 4328}, {4334, 4334}, {4342, 4342}, {4347, 4348}, {4353, 4358}, {4363, 4365}}))
        row({1, 0, 0, 0, 0}, {kFixed});
    else if (inRanges(title, {{4278, 4280}}))
        row({0, 0, 1, 1, 1}, {kFixed});
    else if (inRanges(title, {{4335, 4336}}))
        row({0, 0, 0, 0, 0}, {kFixed});

    resetFlickerAnalysis();
    FlickerAnalysis& analysis = flickerAnalysis();
    // The result is not checked: a title without analysis settings keeps the reset defaults.
    analysis.configureForTitle(title);
    // The 80 bytes after each 64 x 60 map are what Smooth reads as block row 60.
    for (int map = 0; map < 2; ++map)
        std::memcpy(analysis.blockLuma[map] + FlickerAnalysis::kBlocksAcross * FlickerAnalysis::kBlockRows, kTail[map],
                    sizeof kTail[map]);
    resetRgb565Frames();
    (void)rgb565LumaTable();
    // Without a system the view is null and the hook slots are unbound.
    setWorkRamView(sys != nullptr ? sys->workRam : nullptr);
    if (sys != nullptr)
        bindTitleHookSlots(title, *sys);
    else
        unbindTitleHookSlots();
}

} // namespace lqphoto
