// Accelerator hooks of titles 4252-4254 (System::runLoopTitles4252): polling loops waited out, the
// clears of the sprite and window tables, and the span points of the polygon filler done in one
// step. Ten routines sit at other addresses in title 4253; the loader puts the running title's
// column into LoadSettings::hookAddresses and the rows of those routines name their slot.

#include <algorithm>

#include "emulator/accelerator/hooks/AcceleratorHooks.h"

namespace KMRD {

void setTitleHookAddresses(uint16_t title, uint32_t (&addresses)[10]) {
    const uint32_t* column = title == 4253                   ? kTitleHookAddresses4253
                             : title == 4252 || title == 4254 ? kTitleHookAddresses4252
                                                              : nullptr;
    for (size_t n = 0; n < 10; ++n) addresses[n] = column ? column[n] : 0;
}

namespace {

using namespace hookmem;

enum Slot : uint8_t { kSpriteClear = 3, kSpanPoint = 7, kFullHeightSpanPoint = 8, kIndirectSpanPoint = 9 };

bool busyFlagClear(System& s) { return I(s, 0x00) == 0; }
bool commandFlagClear(System& s) { return I(s, 0x03) == 0; }
bool readyFlagSet(System& s) { return I(s, 0x02) != 0; }
bool syncFlagClear(System& s) { return I(s, 0x4B) == 0; }
bool answerFlagSet(System& s) { return I(s, 0x4D) != 0; }

bool clearSprites(System& s) {
    I(s, 0x48) &= 0x7F;
    for (uint32_t n = 0; n < 128; ++n) I(s, 0x4E1 + 4 * n) = 0xE0;
    leaveRegisters(s.kx1, 0x36E0, 0x00FC, 0);
    return false;
}

bool clearWindowTail(System& s) {
    std::fill(&W(s, 0x1DF0), &W(s, 0x1EFF) + 1, uint8_t(0));
    leaveRegisters(s.kx1, 0xFFFF, 0x7E78, 0x7F00);
    return false;
}

// One span point: the line's entry (smallest x, largest x) widened to take x. Line and x are signed;
// a negative line has no entry, so it is left alone as one past the last line is.
struct SpanTable {
    uint16_t base;
    uint16_t stride;
    int16_t lastLine;
    int16_t leftmost;
    int16_t rightmost;
};

void addSpanPoint(System& s, const SpanTable& table) {
    KX1& k = s.kx1;
    const int16_t line = int16_t(I16(s, 0x62));
    if (line < 0 || line > table.lastLine) return;
    k.x = uint16_t(table.base + table.stride * line);
    const uint8_t x = uint8_t(std::clamp<int16_t>(int16_t(I16(s, 0x60)), table.leftmost, table.rightmost));
    BW(s, k.x) = std::min(BW(s, k.x), x);
    BW(s, k.x + 1u) = std::max(BW(s, k.x + 1u), x);
}

bool spanPoint(System& s) {
    addSpanPoint(s, {0x77C0, 2, 207, 8, 247});
    return false;
}

bool fullHeightSpanPoint(System& s) {
    addSpanPoint(s, {0x7E00, 2, 223, 0, 255});
    return false;
}

bool indirectSpanPoint(System& s) {
    addSpanPoint(s, {I16(s, 0x6A), 4, 207, 8, 247});
    return false;
}

constexpr int32_t kSpanPointTime = 37888;

constexpr HookRow kRows4252[] = {
    {0xC0816F, HookKind::Wait, busyFlagClear, nullptr, {}, {}},
    {0xC082FA, HookKind::Wait, commandFlagClear, nullptr, {}, {}},
    {0xC9D09C, HookKind::Wait, readyFlagSet, nullptr, {}, {}},
    {0xC0076D, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC0C143, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC0D985, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC0F5D0, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC0F726, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC0FF9C, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC9B751, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC9B77B, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC9B7AC, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC9B7D3, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC9B7FE, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC9B814, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC9BEB9, HookKind::Wait, syncFlagClear, nullptr, {}, {}},
    {0xC9B75B, HookKind::Wait, answerFlagSet, nullptr, {}, {}},
    {0xC9B785, HookKind::Wait, answerFlagSet, nullptr, {}, {}},
    {0xC9B7DD, HookKind::Wait, answerFlagSet, nullptr, {}, {}},
    {0xC9B81E, HookKind::Wait, answerFlagSet, nullptr, {}, {}},
    {kTitleHookAddresses4252[kSpriteClear], HookKind::Native, nullptr, clearSprites, kHookReturn, {}, HookTime::Main, 0, kSpriteClear},
    {0xC9AC7D, HookKind::Native, nullptr, clearWindowTail, kHookReturn, {}},
    {kTitleHookAddresses4252[kSpanPoint], HookKind::Native, nullptr, spanPoint, kHookReturn, {}, HookTime::MainPlus, kSpanPointTime, kSpanPoint},
    {kTitleHookAddresses4252[kFullHeightSpanPoint], HookKind::Native, nullptr, fullHeightSpanPoint, kHookReturn, {}, HookTime::Main, 0, kFullHeightSpanPoint},
    {kTitleHookAddresses4252[kIndirectSpanPoint], HookKind::Native, nullptr, indirectSpanPoint, kHookReturn, {}, HookTime::Main, 0, kIndirectSpanPoint},
};

// Both columns of the title-dependent addresses pass the prefilter; a row then tests the running
// title's.
constexpr HookPrefilter prefilter4252() {
    HookPrefilter filter = prefilterOf(kRows4252);
    for (uint32_t address : kTitleHookAddresses4253) filter.add(address);
    return filter;
}

}  // namespace

const HookTable g_hooks4252 = {kRows4252, std::size(kRows4252), prefilter4252()};

}  // namespace KMRD
