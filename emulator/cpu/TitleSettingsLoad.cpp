// applyTitleSettings: the title-number tables of the load as data, one row per switch.
#include "emulator/cpu/TitleSettingsLoad.h"

#include <initializer_list>

#include "emulator/accelerator/hooks/AcceleratorHooks.h"
#include "emulator/apu/SoundCPU.h"
#include "emulator/apu/SoundDSP.h"
#include "emulator/cpu/System.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

// Two words of the picture unit's title settings that only the load writes so far.
uint32_t g_pictureRegisterStateSwitch = 1;
uint32_t nStreamDataBlockSize = 0;

namespace {

// An inclusive range of title numbers; a single title is written as {n, n}, so both bounds match.
struct TitleRange {
    uint16_t first;
    uint16_t last;
};
using Titles = std::initializer_list<TitleRange>;

// Titles outside the numbered library take the modern-title defaults of several switches.
constexpr uint16_t kFirstLibraryTitle = 4097;
// Inclusive bounds: 4097 and 4427 are both inside the library, and 4096 or 4428 count as outside.
constexpr uint16_t kLastLibraryTitle = 4427;

// Linear scan over the ranges with inclusive bounds; the first containing range ends it, and an
// empty list yields false.
bool listed(uint16_t title, Titles titles) {
    for (const TitleRange& range : titles)
        if (title >= range.first && title <= range.last) return true;
    return false;
}

bool outsideLibrary(uint16_t title) {
    return title < kFirstLibraryTitle || title > kLastLibraryTitle;
}

// One switch: `value` for the listed titles (and, when `outside` is set, for titles outside the
// library), `otherwise` for the rest.
struct SwitchRow {
    // A process-wide switch that applyRows overwrites on every call.
    uint32_t* target;
    bool outside;
    Titles titles;
    // The defaults make a row a plain on/off flag; a row can swap them (the P1 row stores 0 for
    // its titles and 1 otherwise) or store a count (nHiddenTopLines gets 4).
    uint32_t value = 1;
    uint32_t otherwise = 0;
};

// The lists shared by several switches.
#define KMRD_MODERN_CORE {4129, 4129}, {4248, 4248}, {4294, 4294}, {4353, 4353}, {4389, 4389}, {4394, 4397}, \
    {4416, 4418}, {4426, 4427}

// Writes every row's target on each call, so no switch keeps a value from an earlier title. Each
// row names a different target, so the array order does not change the result.
void applyRows(uint16_t title) {
    const SwitchRow rows[] = {
        {&bHiresBlendTitle, false, {{4118, 4119}}},                                                       // P2
        {&bMosaicStartLine, false, {{4310, 4312}, {4371, 4371}}},                                         // P4
        {&bOptColumnFromX, true, {KMRD_MODERN_CORE, {4252, 4260}, {4298, 4303}, {4307, 4312}, {4316, 4318},
                                  {4342, 4342}, {4363, 4372}, {4375, 4376}, {4382, 4382}, {4412, 4414}}},  // P5
        {&bModeZeroBg3Reset, true, {KMRD_MODERN_CORE, {4252, 4260}, {4298, 4303}, {4307, 4312}, {4316, 4318},
                                    {4330, 4331}, {4334, 4334}, {4344, 4345}, {4363, 4372}, {4375, 4376},
                                    {4382, 4382}, {4412, 4414}}},                                         // P6
        {&bOptFullRow, true, {KMRD_MODERN_CORE, {4239, 4241}, {4252, 4260}, {4298, 4303}, {4307, 4312},
                              {4316, 4318}, {4342, 4342}, {4363, 4372}, {4375, 4376}, {4382, 4382}, {4386, 4386},
                              {4412, 4414}}},                                                             // P7
        {&bWideSpanEndOdd, false, {{4272, 4272}, {4274, 4274}, {4353, 4353}, {4371, 4371}}},              // P8
        {&bMode7OverFix, true, {KMRD_MODERN_CORE, {4252, 4260}, {4301, 4303}, {4307, 4312}, {4316, 4318},
                                {4332, 4333}, {4363, 4372}, {4375, 4376}, {4382, 4382}, {4412, 4414}}},   // P9
        {&bOptColumnLead7, false, {{4353, 4353}, {4371, 4371}}},                                          // P10
        {&bPseudoHiresTitle, false, {{4258, 4260}, {4342, 4342}}},                                        // P11
        {&bInterlaceTitle, false, {{4294, 4294}, {4368, 4368}}},                                          // P12
        {&bMosaicFastPaths, false, {{4248, 4248}, {4252, 4254}, {4316, 4318}, {4382, 4382}}},             // P13
        {&bGeneralRendererA, false, {{4248, 4248}, {4278, 4280}, {4292, 4293}, {4307, 4312}, {4316, 4318},
                                     {4342, 4342}, {4353, 4353}, {4363, 4365}, {4367, 4367}, {4370, 4371},
                                     {4375, 4376}, {4412, 4414}}},                                        // P14
        {&bMode7ExtFlips, true, {KMRD_MODERN_CORE, {4252, 4260}, {4298, 4303}, {4307, 4312}, {4316, 4318},
                                 {4332, 4333}, {4363, 4372}, {4375, 4376}, {4382, 4382}, {4412, 4414}}},  // P15
        {&bGeneralRendererB, false, {{4200, 4202}, {4427, 4427}}},                                        // P16
        {&bWideScrollWrap512, false, {{4294, 4294}}},                                                     // P17
        {&bDmaNullSourceFallback, false, {{4268, 4270}}},                                                 // P18
        {&bLinePostProcess, false, {{4150, 4153}}},                                                       // P3
        {&bDmaEndOn0x80, false, {{4248, 4248}}},                                                          // C6
        {&bDmaKeepCount, false, {{4294, 4294}}},                                                          // C7
        {&g_pictureRegisterStateSwitch, false,
         {{4115, 4115}, {4134, 4134}, {4136, 4136}, {4138, 4138}, {4222, 4222}, {4284, 4284}, {4287, 4287},
          {4303, 4303}, {4388, 4388}},
         0, 1},                                                                                           // P1
        {&nHiddenTopLines, false, {{4115, 4115}}, 4},
    };
    // Example: title 5000 is outside the library, so rows with `outside` set (P5, P6, P7, P9, P15)
    // store 1, and every other row stores `otherwise`. Title 4300 gets 1 from P5 through {4298,
    // 4303}, and 0 from P9, whose list starts that run at 4301.
    for (const SwitchRow& row : rows)
        *row.target = (row.outside && outsideLibrary(title)) || listed(title, row.titles) ? row.value : row.otherwise;
}

#undef KMRD_MODERN_CORE

// A group of title ranges sharing one numeric value, for valueFor.
struct TitleValue {
    Titles titles;
    int32_t value;
};

// Rows are tried in order and the first one listing the title wins, so where lists overlap the
// earlier row decides. Titles in no row get `otherwise`. Example for mathHoldCount: 4266 gives 6,
// 4364 gives 17, 4000 gives 0.
int32_t valueFor(uint16_t title, std::initializer_list<TitleValue> rows, int32_t otherwise) {
    for (const TitleValue& row : rows)
        if (listed(title, row.titles)) return row.value;
    return otherwise;
}

// Line timing a process starts with; the cartridge-header parser changes it per title.
void defaultLineTiming(uint16_t title) {
    // s_lineLength is a reference to g_lineLength, so this stores into g_lineLength. Titles 4230
    // to 4233 take 359424 cycle units per line, and every other title takes 349440.
    System::s_lineLength = valueFor(title, {{{{4230, 4233}}, 359424}}, 349440);  // C1
    // The remaining values match the statics' initial values, so a later load starts from the same
    // timing whatever the previous cartridge header set.
    System::s_refreshCost = 12032;
    System::s_hOffset = 22528;
    System::s_refreshPosition = 137216 - 22528;
    System::s_hblankPosition = 262144 - 22528;
    System::s_visibleLines = 224;
    System::s_linesPerFrame = 262;
    System::s_autoJoypadLineOffset = 3;
    System::s_palFlag = 0;
}

}  // namespace

// A chipKind of 0 lets the title number pick the fitted chips. Any other chipKind decides the chip
// flags alone, since byTitle is then false. The graphics coprocessor is fitted only through
// chipKind 12.
void applyTitleSettings(uint16_t title, uint8_t chipKind) {
    LoadSettings& s = System::s_load;
    const bool byTitle = chipKind == 0;
    s.titleNumber = title;
    s.commandCoprocessorFitted = chipKind == 2 || (byTitle && listed(title, {{4282, 4287}}));
    s.chipKind3 = chipKind == 3 || (byTitle && listed(title, {{4319, 4320}, {4405, 4405}, {4671, 4671}}));
    s.coprocessor7F40Fitted =
        chipKind == 4 || (byTitle && listed(title, {{4370, 4370}, {4375, 4376}, {4412, 4414}}));
    s.chipKind5 = chipKind == 5 || (byTitle && listed(title, {{4361, 4362}, {4373, 4373}}));
    s.acceleratorFitted = (chipKind >= 6 && chipKind <= 11) || (byTitle && listed(title, {{4252, 4260}, {4382, 4382}}));
    s.graphicsCoprocessorFitted = chipKind == 12;
    s.acceleratorStepLimit = 3;
    // Chip kinds 6 to 11 map to step limits 1 to 6. Accelerator titles chosen by number get 6 for
    // 4255 to 4260 and keep 3 for 4252 to 4254 and 4382. Without the accelerator the limit stays
    // 3.
    if (chipKind >= 6 && chipKind <= 11)
        s.acceleratorStepLimit = chipKind - 5;
    else if (s.acceleratorFitted && listed(title, {{4255, 4260}}))
        s.acceleratorStepLimit = 6;

    // The hold options and counts below depend only on the title and ignore chipKind.
    s.nmiHoldOption = uint8_t(listed(title, {{4242, 4242}, {4343, 4343}, {4363, 4365}}));             // C2
    s.irqHoldOption = uint8_t(listed(title, {{4242, 4242}, {4245, 4247}, {4265, 4267}, {4338, 4339},
                                             {4343, 4343}, {4363, 4365}}));                           // C3
    // The lists do not overlap, so row order does not matter here: 4242 and 4265 to 4267 give 6,
    // 4363 to 4365 give 17.
    s.mathHoldCount = valueFor(title, {{{{4242, 4242}, {4265, 4267}}, 6}, {{{4363, 4365}}, 17}}, 0);  // C4
    nNmiHoldOff = uint32_t(valueFor(title, {{{{4242, 4242}}, 6}, {{{4363, 4365}}, 17}}, 0));           // C5
    s.lineHistoryOption = uint8_t(listed(title, {{4150, 4153}}));                                     // P3
    setTitleHookAddresses(title, s.hookAddresses);

    // Must follow the acceleratorFitted decision above: 0x800 cycle units per internal cycle with
    // the accelerator, 0x600 without.
    CPU::internalCycle = s.acceleratorFitted ? 0x800 : 0x600;
    defaultLineTiming(title);
    applyRows(title);

    // Global copies of fields just stored in LoadSettings, so they always agree with s after this
    // call.
    nTitleNumber = title;
    bAcceleratorFitted = s.acceleratorFitted;
    bGraphicsCoprocessorFitted = s.graphicsCoprocessorFitted;
    bStreamChipFitted = s.chipKind3;
    SoundCPU::s_titleNumber = title;
    // The sound CPU's cost per step. No title appears in two rows, so each listed title has
    // exactly one value, and 4656 applies to every other title.
    SoundCPU::s_cycleCost = valueFor(title,
                                     {{{{4294, 4294}}, 4064},
                                      {{{4342, 4342}}, 4688},
                                      {{{4396, 4396}}, 5013},
                                      {{{4372, 4372}}, 5232},
                                      {{{4369, 4369}, {4389, 4389}}, 5296},
                                      {{{4202, 4202}, {4397, 4397}}, 5369}},
                                     4656);  // A1
    // On for every title outside the library and for the listed ones, the same way the rows with
    // `outside` set behave.
    SoundCPU::s_exactDivide = outsideLibrary(title) ||
                              listed(title, {{4129, 4129}, {4248, 4248}, {4294, 4294}, {4298, 4303}, {4307, 4312},
                                             {4316, 4318}, {4353, 4353}, {4363, 4369}, {4371, 4372}, {4389, 4389},
                                             {4394, 4397}, {4416, 4418}, {4426, 4427}});  // A2
    // The DSP's own per-title options, applied last and taking only the title number.
    SoundDSP::applyTitleOptions(title);                                                    // A3-A22
}

}  // namespace KMRD
