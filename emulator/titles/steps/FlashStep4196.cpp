// Title 4196: the flash state that the flash compensation reads, kept by the addresses the game's
// code reaches, and one colour of the game's palette changed on the fly through the ROM image, from
// which the game reads it. Most instructions lie at none of the addresses: the switch is a tree of a
// few compares.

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
[[gnu::noinline]] void writeColourWord(System& sys, uint16_t colour) {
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

inline void applyFlashTable(System& sys, uint32_t address) {
    TitleHookState& h = sys.titleHooks;
    switch (address) {
        case 0x808004:
            startFlashState(sys);
            break;
        case 0x00DA31:
            if (h.t4196_restoreColour) {
                h.t4196_restoreColour = 0;
                writeColourWord(sys, kColourWordRom);
            }
            break;
        case 0x8095CD:
            hookStore(h.t4196_flashOn, 1);
            hookStore(h.t4196_fadeStep, 1);
            break;
        case 0x809638:
            hookStore(h.t4196_flashOn, 0);
            hookStore(h.t4196_shortHold, 6);
            hookStore(h.t4196_fadeStep, 100);
            break;
        case 0x809F50:
            if (h.t4196_toggle) {
                hookStore(h.t4196_flashOn, 0);
                h.t4196_toggle = 0;
                hookStore(h.t4196_shortHold, 6);
            }
            break;
        case 0x809F97:
            if (!h.t4196_toggle) {
                hookStore(h.t4196_flashOn, 1);
                h.t4196_toggle = 1;
            }
            break;
        case 0x80BFA1:
            h.t4196_armLongHold = 1;
            break;
        case 0x80DE79:
            if (h.t4196_armLongHold) {
                h.t4196_armLongHold = 0;
                hookStore(h.t4196_longHold, 1);
            }
            break;
        case 0x8684FC:
            if (!h.t4196_watchEd && sys.workRam[kWorkRamWatchByte] == 0) {
                hookStore(h.t4196_flashOn, 0);
                hookStore(h.t4196_shortHold, 120);
                h.t4196_watchEd = 1;
            }
            break;
        case 0x8684FE:
            if (h.t4196_watchEd && sys.workRam[kWorkRamWatchByte] == 20) {
                hookStore(h.t4196_flashOn, 1);
                h.t4196_watchEd = 0;
            }
            break;
        case 0x869326:
            passColourTimer(sys);
            break;
        default:
            break;
    }
}

template <unsigned Title>
KMRD_VARIANT_BODY flashStep(CPU& cpu) {
    if (cpu.halted) return;
    applyFlashTable(cpu.system(), nextInstruction(cpu));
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
