// Title 4196: the flash state that the flash compensation reads, kept by the addresses the game's
// code reaches, and one colour of the game's palette changed on the fly through the ROM image, from
// which the game reads it.

#include <array>
#include <cstdio>

#include "emulator/titles/steps/StepFunctions.h"

namespace KMRD::titles {

namespace {

constexpr uint32_t kColourWordOffset = 0x312F0;  // $86:92F0 in the game's map
constexpr uint16_t kColourWordRom = 0x0C77;
constexpr uint16_t kColourWordSpecial = 0x223E;

bool g_colourWordNoticeDue = true;

}  // namespace

void rearmColourWordNotice(uint16_t) { g_colourWordNoticeDue = true; }

namespace steps {
namespace {

// The little-endian colour word in the ROM image. An image too short for it is left alone.
void writeColourWord(System& sys, uint16_t colour) {
    if (!sys.romImage || sys.romSize < kColourWordOffset + 2) {
        if (g_colourWordNoticeDue)
            std::fprintf(stderr, "Title 4196: the ROM image of %u bytes ends before its colour word at 0x%X; the "
                                 "colour stays as it is\n",
                         unsigned(sys.romImage ? sys.romSize : 0), unsigned(kColourWordOffset));
        g_colourWordNoticeDue = false;
        return;
    }
    sys.romImage[kColourWordOffset] = uint8_t(colour);
    sys.romImage[kColourWordOffset + 1] = uint8_t(colour >> 8);
}

constexpr uint32_t kWorkRamWatchByte = 0x00ED;    // $00:00ED
constexpr uint32_t kWorkRamColourKey = 0x00F5;    // $00:00F5-$00:00F7
constexpr uint8_t kColourKey[3] = {90, 159, 135};
constexpr int32_t kColourPasses = 31;             // passes of $86:9326 after the one that matched

// Every field of the title at 0 but the watch flag, and the colour put back.
void startFlashState(System& sys) {
    TitleHookState& h = sys.titleHooks;
    hookStore(h.t4196_flashLevel, 0);
    hookStore(h.t4196_flashOn, 0);
    hookStore(h.t4196_shortHold, 0);
    hookStore(h.t4196_longHold, 0);
    hookStore(h.t4196_fadeStep, 0);
    h.t4196_watchEd = 1;
    h.t4196_restoreColour = 0;
    h.t4196_toggle = 0;
    h.t4196_armLongHold = 0;
    h.t4196_colourTimer = 0;
    writeColourWord(sys, kColourWordRom);
}

// $86:9326: the matching key starts the special colour; 31 passes later the flash ends and the
// colour waits for $00:DA31 to be put back.
void passColourTimer(System& sys) {
    TitleHookState& h = sys.titleHooks;
    if (h.t4196_colourTimer == 0) {
        const uint8_t* key = sys.workRam + kWorkRamColourKey;
        if (key[0] != kColourKey[0] || key[1] != kColourKey[1] || key[2] != kColourKey[2]) return;
        h.t4196_colourTimer = 1;
        hookStore(h.t4196_flashOn, 1);
        writeColourWord(sys, kColourWordSpecial);
        return;
    }
    if (++h.t4196_colourTimer <= kColourPasses) return;
    hookStore(h.t4196_flashOn, 0);
    h.t4196_colourTimer = 0;
    hookStore(h.t4196_shortHold, 12);
    h.t4196_restoreColour = 1;
}

// The rows of the table, each at its watched address.
enum class FlashSite : uint8_t {
    none,
    start,
    restore,
    flashOn,
    flashOff,
    toggleOff,
    toggleOn,
    armLongHold,
    longHold,
    watchOn,
    watchOff,
    colourTimer,
};

struct FlashSiteAddress {
    uint32_t address;
    FlashSite site;
};

constexpr FlashSiteAddress kFlashSites[] = {
    {0x808004, FlashSite::start},       {0x00DA31, FlashSite::restore},     {0x8095CD, FlashSite::flashOn},
    {0x809638, FlashSite::flashOff},    {0x809F50, FlashSite::toggleOff},   {0x809F97, FlashSite::toggleOn},
    {0x80BFA1, FlashSite::armLongHold}, {0x80DE79, FlashSite::longHold},    {0x8684FC, FlashSite::watchOn},
    {0x8684FE, FlashSite::watchOff},    {0x869326, FlashSite::colourTimer},
};

// Most instructions lie at none of the addresses. A filter on the low 16 bits of the address lets few
// through (those at the same offset of any bank) to a tree of compares; the rows' work is out of line.
// Bit n of the filter is set when a watched address has n as its low 16 bits.
constexpr std::array<uint64_t, 0x400> kFlashSiteFilter = [] {
    std::array<uint64_t, 0x400> filter{};
    for (const FlashSiteAddress& entry : kFlashSites)
        filter[(entry.address & 0xFFFF) >> 6] |= uint64_t(1) << (entry.address & 63);
    return filter;
}();

[[gnu::always_inline]] inline bool mayBeFlashSite(uint32_t programCounter) {
    return (kFlashSiteFilter[(programCounter >> 6) & 0x3FF] >> (programCounter & 63)) & 1;
}

// The tree: a switch over sparse constants compiles to ordered compares.
[[gnu::always_inline]] constexpr FlashSite flashSiteAt(uint32_t address) {
    switch (address) {
        case 0x808004: return FlashSite::start;
        case 0x00DA31: return FlashSite::restore;
        case 0x8095CD: return FlashSite::flashOn;
        case 0x809638: return FlashSite::flashOff;
        case 0x809F50: return FlashSite::toggleOff;
        case 0x809F97: return FlashSite::toggleOn;
        case 0x80BFA1: return FlashSite::armLongHold;
        case 0x80DE79: return FlashSite::longHold;
        case 0x8684FC: return FlashSite::watchOn;
        case 0x8684FE: return FlashSite::watchOff;
        case 0x869326: return FlashSite::colourTimer;
        default: return FlashSite::none;
    }
}

constexpr bool treeMatchesTable() {
    for (const FlashSiteAddress& entry : kFlashSites)
        if (flashSiteAt(entry.address) != entry.site) return false;
    return true;
}
static_assert(treeMatchesTable(), "the tree and the filter's table list the same addresses");

void applyFlashSite(System& sys, FlashSite site) {
    TitleHookState& h = sys.titleHooks;
    switch (site) {
        case FlashSite::start:
            startFlashState(sys);
            break;
        case FlashSite::restore:
            if (h.t4196_restoreColour) {
                h.t4196_restoreColour = 0;
                writeColourWord(sys, kColourWordRom);
            }
            break;
        case FlashSite::flashOn:
            hookStore(h.t4196_flashOn, 1);
            hookStore(h.t4196_fadeStep, 1);
            break;
        case FlashSite::flashOff:
            hookStore(h.t4196_flashOn, 0);
            hookStore(h.t4196_shortHold, 6);
            hookStore(h.t4196_fadeStep, 100);
            break;
        case FlashSite::toggleOff:
            if (h.t4196_toggle) {
                hookStore(h.t4196_flashOn, 0);
                h.t4196_toggle = 0;
                hookStore(h.t4196_shortHold, 6);
            }
            break;
        case FlashSite::toggleOn:
            if (!h.t4196_toggle) {
                hookStore(h.t4196_flashOn, 1);
                h.t4196_toggle = 1;
            }
            break;
        case FlashSite::armLongHold:
            h.t4196_armLongHold = 1;
            break;
        case FlashSite::longHold:
            if (h.t4196_armLongHold) {
                h.t4196_armLongHold = 0;
                hookStore(h.t4196_longHold, 1);
            }
            break;
        case FlashSite::watchOn:
            if (!h.t4196_watchEd && sys.workRam[kWorkRamWatchByte] == 0) {
                hookStore(h.t4196_flashOn, 0);
                hookStore(h.t4196_shortHold, 120);
                h.t4196_watchEd = 1;
            }
            break;
        case FlashSite::watchOff:
            if (h.t4196_watchEd && sys.workRam[kWorkRamWatchByte] == 20) {
                hookStore(h.t4196_flashOn, 1);
                h.t4196_watchEd = 0;
            }
            break;
        case FlashSite::colourTimer:
            passColourTimer(sys);
            break;
        case FlashSite::none:
            break;
    }
}

// The step at a watched address: its row, then the instruction.
[[gnu::noinline]] void flashSiteStep(CPU& cpu, FlashSite site) {
    applyFlashSite(cpu.system(), site);
    fetchAndDispatch(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY flashStep(CPU& cpu) {
    if (cpu.halted) return;
    if (mayBeFlashSite(cpu.programCounter)) [[unlikely]] {
        const FlashSite site = flashSiteAt(nextInstruction(cpu));
        if (site != FlashSite::none) {
            flashSiteStep(cpu, site);
            return;
        }
    }
    fetchAndDispatch(cpu);
}

}  // namespace
}  // namespace steps

}  // namespace KMRD::titles

KMRD_TITLE_STEP(4196, KMRD::titles::steps::flashStep)

namespace KMRD::titles {

namespace {
constexpr TitleStepRow kFlashStepRows[] = {KMRD_STEP_ROW(4196)};
}  // namespace

std::span<const TitleStepRow> flashStepRows() { return kFlashStepRows; }

}  // namespace KMRD::titles
