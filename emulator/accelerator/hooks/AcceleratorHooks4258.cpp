// Accelerator hooks of titles 4258-4260 (System::runLoopTitles4258): polling loops waited out, the
// block copy into BW-RAM, and the searches and clears of the object tables done in one step.

#include <algorithm>

#include "emulator/accelerator/hooks/AcceleratorHooks.h"

namespace KMRD {

namespace {

using namespace hookmem;

bool frameFlagClear(System& s) { return BW(s, 0x72A4) == 0; }

// The copy's source: the main bus at bank (X low byte), address A, `count` bytes.
struct CopySource {
    uint8_t bank;
    uint16_t address;
    uint32_t count;
};

CopySource copySource(const KX1& k) {
    const uint32_t last = (uint32_t((uint8_t(k.y) - 1) & 0xFF) * 2) & 0x1FE;
    return {uint8_t(k.x), k.a, last + 2};
}

// The copy reads its source byte by byte through the host pointers; a source that touches a page
// without one (registers, coprocessor windows) is left to the title's own code.
bool sourceHasHostPages(System& s) {
    const CopySource source = copySource(s.kx1);
    for (uint32_t n = 0; n < source.count; ++n) {
        const uint16_t address = uint16_t(source.address + n);
        if (n != 0 && (address & 0xFFF) != 0) continue;  // one test per page
        if (!s.hostPointer(source.bank, address)) return false;
    }
    return true;
}

bool copyBlock(System& s) {
    KX1& k = s.kx1;
    const CopySource source = copySource(k);
    write16<I>(s, 0x656, k.a);
    write16<I>(s, 0x658, k.x);
    k.a = uint16_t(0x6300 + 2 * (k.y >> 8));
    write16<I>(s, 0x65A, k.a);
    for (int32_t y = int32_t(source.count) - 2; y >= 0; y -= 2) {
        for (uint32_t b = 0; b < 2; ++b)
            BW(s, uint32_t(k.a + y) + b) = *s.hostPointer(source.bank, uint16_t(source.address + y + b));
    }
    k.y = 0;
    return false;
}

// From X downward while X is not negative: the first nonzero byte takes the first exit.
bool findNonzeroByte(System& s) {
    KX1& k = s.kx1;
    do {
        k.a = BW(s, 0x540B + k.x);
        if (k.a != 0) return false;
        --k.x;
    } while (!(k.x & 0x8000));
    return true;
}

// From X downward in steps of 2: the first word with bit 15 clear takes the first exit; none leaves
// Y from I-RAM and carry clear for the long return.
bool findClearWord(System& s) {
    KX1& k = s.kx1;
    do {
        k.a = BW16(s, 0x22 + k.x);
        if (!(k.a & 0x8000)) return false;
        k.x = uint16_t(k.x - 2);
    } while (!(k.x & 0x8000));
    k.y = I16(s, 0x6D2);
    k.flagC = 0;
    k.pDirty = 1;
    return true;
}

bool nothing(System&) { return false; }

bool clearSlots(System& s) {
    for (uint32_t o = 0x53EB; o <= 0x541C; ++o) BW(s, o) = 0;
    leaveRegisters(s.kx1, 0, 0x541A, 0x541B);
    return false;
}

bool findUsedEntryFrom(System& s) {
    KX1& k = s.kx1;
    for (; k.x <= 63; k.x = uint16_t(k.x + 2)) {
        write16<BW>(s, 0x77F8, k.x);
        k.a = BW16(s, 0x7736 + k.x);
        if (k.a != 0xFFFF) return false;
    }
    k.a = 0x77FC;
    write16<BW>(s, 0x77FA, 0x77FC);
    return true;
}

bool findUsedEntry(System& s) {
    s.kx1.x = 0;
    return findUsedEntryFrom(s);
}

// The colour words the title's routine maps; every other one becomes white.
bool mapColour(System& s) {
    KX1& k = s.kx1;
    k.a = k.a == 0x3BFF ? 0x739C : k.a == 0x7D40 ? 0x4210 : 0x7FFF;
    advanceProgramWord(k, 3);
    return false;
}


constexpr HookRow kRows4258[] = {
    {0x0082D4, HookKind::Wait, frameFlagClear, nullptr, {}, {}},
    {0x00A96D, HookKind::Wait, frameFlagClear, nullptr, {}, {}},
    {0x00A694, HookKind::Native, sourceHasHostPages, copyBlock, kHookLongReturn, {}, HookTime::Charged, 0},
    {0xC11D2D, HookKind::Native, nullptr, findNonzeroByte, hookAt(0x1D35), hookAt(0x1D41)},
    {0xC11D44, HookKind::Native, nullptr, findClearWord, hookAt(0x1D49), kHookLongReturn},
    {0xC12710, HookKind::Native, nullptr, nothing, kHookReturn, {}},
    {0xC127F8, HookKind::Native, nullptr, clearSlots, kHookLongReturn, {}},
    {0xC24CE0, HookKind::Native, nullptr, findUsedEntry, hookAt(0x4CEE), kHookLongReturn},
    {0xC24CE3, HookKind::Native, nullptr, findUsedEntryFrom, hookAt(0x4CEE), kHookLongReturn},
    {0xC9AE4F, HookKind::Adjust, nullptr, mapColour, {}, {}},
    {0xC9AF0B, HookKind::Adjust, nullptr, mapColour, {}, {}},
};

}  // namespace

const HookTable g_hooks4258 = {kRows4258, std::size(kRows4258), prefilterOf(kRows4258)};

}  // namespace KMRD
