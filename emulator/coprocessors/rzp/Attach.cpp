// The coprocessor's attach at power-on (its view of the ROM, the cartridge RAM, the title's budget
// and speed-aid flags) and its detach at the end of a load.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"
#include "emulator/cpu/TitleTable.h"

namespace KMRD {

namespace {

constexpr uint32_t kRzpImageCopyBytes = 2u << 20;  // the part of the image the view holds
constexpr uint32_t kRzpHalfBank = 0x8000;

// The view lives beside the loaded image, which holds only the ROM: the image's first 2 MiB, then
// from 2 MiB on each 32 KiB piece of it twice, filling both halves of a 64 KiB bank.
std::unique_ptr<uint8_t[]> g_rzpRomView;

uint8_t* buildRzpRomView(const uint8_t* rom, uint32_t romSize) {
    g_rzpRomView = std::make_unique<uint8_t[]>(RZP::kRomViewBytes);  // zero-filled
    uint8_t* view = g_rzpRomView.get();
    std::memcpy(view, rom, std::min(romSize, kRzpImageCopyBytes));
    for (uint32_t piece = 0; piece < kRzpImageCopyBytes / kRzpHalfBank; ++piece) {
        uint8_t* bank = view + kRzpImageCopyBytes + piece * 2 * kRzpHalfBank;
        std::memcpy(bank, view + piece * kRzpHalfBank, kRzpHalfBank);
        std::memcpy(bank + kRzpHalfBank, view + piece * kRzpHalfBank, kRzpHalfBank);
    }
    return view;
}

// The title's budget times the -boost-fx factor in single precision, truncated.
int32_t scaledRzpBudget(int32_t base, float factor) {
    // A factor the budget cannot hold, or one that stops the coprocessor, is refused.
    if (!std::isfinite(factor) || factor <= 0.0f || factor > 16.0f) {
        std::fprintf(stderr, "Graphics coprocessor clock factor %g refused; using 1.0\n", double(factor));
        factor = 1.0f;
    }
    return int32_t(float(base) * factor);
}

}  // namespace

void RZP::attach(System& system, uint16_t title) {
    s_system = &system;
    if (romView == nullptr) {
        ram = system.cartridgeRam;
        romView = buildRzpRomView(system.romImage, system.romSize);
    }
    const TitleRow* row = findTitleRow(title);
    const int32_t base = row != nullptr && row->graphicsBudget != 0 ? row->graphicsBudget : kGraphicsBudgetDefault;
    budget = attachedBudget = scaledRzpBudget(base, System::s_load.graphicsClockFactor);
    startBoostEnabled = row != nullptr && (row->settings & kGraphicsStartBoost) ? 1 : 0;
    cacheBoostEnabled = row != nullptr && (row->settings & kGraphicsCacheBoost) ? 1 : 0;
    startBoostActive = 0;
    cacheBoostCountdown = cacheBoostSaved = 0;
    ranThisSlice = 0;
    reset();
}

void RZP::detach() {
    s_system = nullptr;
    romView = nullptr;
    ram = nullptr;
    g_rzpRomView.reset();
    reset();  // no bank points into the freed memory
}

}  // namespace KMRD
