// Accelerator hooks of titles 4255-4257 (System::runLoopTitles4255): polling loops waited out, the
// clears, fills and searches of the accelerator's work memory done in one step, and the adjustments
// of the colour-table and light-level routines.

#include <algorithm>

#include "emulator/accelerator/hooks/AcceleratorHooks.h"

namespace KMRD {

// matchStateWord searches only the first 11 rows of this table (fewer if count is smaller), and
// only the first row whose word matches takes its action.
StateWordTable g_stateWords4255;

namespace {

using namespace hookmem;

// Title 4256 has the colour routine at $07:8309, titles 4255 and 4257 at $07:8B05.
constexpr uint16_t kTitleColourAt8309 = 4256;

// ---- conditions

bool idleFlagClear(System& s) { return I(s, 0x10) == 0; }
// The wait lasts while bit 7 of I-RAM $0B is set.
bool requestBitClear(System& s) { return !(I(s, 0x0B) & 0x80); }
// The wait lasts until bit 7 of $0B is clear and bit 7 of $0F is set, both in the same test.
bool requestClearAnswerSet(System& s) { return !(I(s, 0x0B) & 0x80) && (I(s, 0x0F) & 0x80); }
// These two conditions gate the two setDrawColour rows, so each title runs exactly one of them.
bool title4256(System&) { return System::s_load.titleNumber == kTitleColourAt8309; }
bool notTitle4256(System&) { return System::s_load.titleNumber != kTitleColourAt8309; }

// ---- effects

bool clearIram(System& s) {
    std::fill_n(s.kx1.iram, 0x800, uint8_t(0));
    return false;
}

bool clearWindow(System& s) {
    std::fill_n(s.kx1.kx1Window, 0x1F00, uint8_t(0));
    return false;
}

// "X += 4 while X < n" in 16 bits never ends for n above $FFFC: the walk stops once X passes $FFFF.
bool fillEveryFourth(System& s) {
    // The low byte of A is set to $E0, the value the title's loop leaves there. The do-while
    // writes at least once even when X already reaches n. For example, X=0 and n=8 write $E0 at 1
    // and 5 and leave X at 8.
    KX1& k = s.kx1;
    k.a = uint16_t((k.a & 0xFF00) | 0xE0);
    const uint32_t n = I16(s, 0x28);
    uint32_t x = k.x;
    do {
        I(s, x + 1) = 0xE0;
        x += 4;
    } while (x < n && x <= 0xFFFF);
    k.x = uint16_t(x);
    return false;
}

bool chooseEntry(System& s) {
    // Scans 61 word entries (X = 0..120, step 2) and keeps the largest eligible word at $4B6+X. A
    // tie goes to the entry with the larger word at $90C. Y stays $FFFF when no entry is chosen.
    // Because A starts at 0, the first eligible entry with value 0 ties and is taken through the y
    // == $FFFF case.
    KX1& k = s.kx1;
    uint16_t a = 0, y = 0xFFFF;
    for (uint16_t x = 0; x <= 120; x += 2) {
        const bool eligible = !(W16(s, 0x23C + x) & 0x8000) && !(W16(s, 0x5B0 + x) & 0xC000) &&
                              !(W16(s, 0x436 + x) & 0x8000);
        if (!eligible) continue;
        const uint16_t v = W16(s, 0x4B6 + x);
        if (a < v) {
            a = v;
            y = x;
        } else if (a == v) {
            // On a tie the current pair is parked in I-RAM $728/$72C and read back when the
            // earlier entry wins, so I-RAM ends as the title's routine would leave it.
            write16<I>(s, 0x728, a);
            write16<I>(s, 0x72C, y);
            if (y == 0xFFFF) {
                y = x;
            } else if (W16(s, 0x90C + y) < W16(s, 0x90C + x)) {
                y = x;
                a = v;
            } else {
                a = I16(s, 0x728);
                y = I16(s, 0x72C);
            }
        }
    }
    k.a = a;
    // 122 is where the scan's X stops (120 + 2).
    k.x = 122;
    k.y = y;
    return false;
}

bool clearBit14(System& s) {
    KX1& k = s.kx1;
    for (uint16_t x = 0; x <= 120; x += 2) {
        // A is left holding the last word written back.
        k.a = uint16_t(W16(s, 0x5B0 + x) & ~0x4000);
        write16<W>(s, 0x5B0 + x, k.a);
    }
    k.x = 122;
    return false;
}

// The caller's return address (three bytes above S, bank 0) tells which light level is asked for.
bool scaleLightLevels(System& s) {
    KX1& k = s.kx1;
    using Cpu = KX1_CPU65816<KX1Core>;
    uint32_t caller = 0;
    // Reads the bytes at S+3, S+2 and S+1, high first, as the 24-bit return address a JSL pushed.
    // Subtracting 3 gives the address of the JSL itself.
    for (uint16_t n = 3; n >= 1; --n) caller = caller << 8 | Cpu::read8(k, 0, uint16_t(k.s + n));
    caller = (caller - 3) & 0xFFFFFF;
    uint16_t* registers[3] = {&k.a, &k.x, &k.y};
    // Applies f to the low byte of each of A, X and Y and keeps their high bytes.
    auto scale = [&](uint8_t (*f)(uint8_t)) {
        for (uint16_t* r : registers) *r = uint16_t((*r & 0xFF00) | f(uint8_t(*r)));
    };
    if (caller == 0x05CD6D) {
        // From $05:CD6D, the triple (16,0,0) becomes (5,3,3). Any other triple is scaled to about
        // 3/4, e.g. 16 becomes 8+4=12.
        if (uint8_t(k.a) == 16 && uint8_t(k.x) == 0 && uint8_t(k.y) == 0) {
            k.a = uint16_t((k.a & 0xFF00) | 5);
            k.x = uint16_t((k.x & 0xFF00) | 3);
            k.y = uint16_t((k.y & 0xFF00) | 3);
        } else {
            scale([](uint8_t b) { return uint8_t(b / 2 + b / 4); });
        }
        return false;
    }
    // These are 24 call sites, 17 bytes apart, from $05:CE3D to $05:CFC4. Each is scaled to about
    // 3/8, e.g. 16 becomes 4+2=6.
    if (caller >= 0x05CE3D && (caller - 0x05CE3D) % 17 == 0 && (caller - 0x05CE3D) / 17 < 24)
        scale([](uint8_t b) { return uint8_t(b / 4 + b / 8); });
    return false;
}

bool skipWhenBusy(System& s) {
    // When bit 7 of I-RAM $92 is set, execution continues at $B59F.
    if (I(s, 0x92) & 0x80) s.kx1.pc = 0xB59F;
    return false;
}

bool setDrawColour(System& s) {
    // Stores the colour word $6318 low byte first.
    WRAM(s, 0x0500) = 0x18;
    WRAM(s, 0x0501) = 0x63;
    return false;
}

void setColour(System& s, uint8_t low, uint8_t high) {
    WRAM(s, 0x0500) = low;
    WRAM(s, 0x0501) = high;
}

void setRomBytes(System& s, uint8_t e5ea, uint8_t e5d6, uint8_t e5db, uint8_t e5e0) {
    writeRom(s, 0x13E5EA, e5ea);
    writeRom(s, 0x13E5D6, e5d6);
    writeRom(s, 0x13E5DB, e5db);
    writeRom(s, 0x13E5E0, e5e0);
}

bool matchStateWord(System& s) {
    // A match is tried only while the colour word is zero. The 64-bit key packs four WRAM words,
    // with $0566 in the top 16 bits.
    if (WRAM(s, 0x0500) != 0 || WRAM(s, 0x0501) != 0) return false;
    const uint64_t word = uint64_t(WRAM16(s, 0x0566)) << 48 | uint64_t(WRAM16(s, 0x0568)) << 32 |
                          uint64_t(WRAM16(s, 0x0594)) << 16 | WRAM16(s, 0x0596);
    const StateWordTable& table = g_stateWords4255;
    for (uint8_t n = 0; n < std::min<uint8_t>(table.count, 11); ++n) {
        if (table.rows[n].word != word) continue;
        switch (table.rows[n].action) {
            case StateWordAction::Colour4210:
                setColour(s, 0x10, 0x42);
                break;
            case StateWordAction::Colour5ECF:
                setColour(s, 0xCF, 0x5E);
                break;
            case StateWordAction::RomOneByte:
                writeRom(s, 0x13E5EA, 0xCC);
                break;
            case StateWordAction::RomFourBytes:
                setRomBytes(s, 0xCC, 0x24, 0x44, 0x84);
                break;
        }
        break;
    }
    return false;
}

bool resetColour(System& s) {
    const uint16_t colour = WRAM16(s, 0x0500);
    // Acts only on the two colours matchStateWord sets. It clears the colour and writes
    // $EE,$28,$48,$88 where the four-byte action wrote $CC,$24,$44,$84.
    if (colour != 0x4210 && colour != 0x5ECF) return false;
    setColour(s, 0, 0);
    setRomBytes(s, 0xEE, 0x28, 0x48, 0x88);
    return false;
}

bool copyRow(System& s) {
    // Copies 160 bytes from work RAM $17878 to $0708.
    std::copy_n(s.workRam + 0x17878, 160, s.workRam + 0x0708);
    return false;
}


// Wait rows name only a condition. Native rows name the routine and where execution resumes.
// Adjust rows run their routine with no resume point, and some are gated by a condition.
constexpr HookRow kRows4255[] = {
    {0x0089FE, HookKind::Wait, idleFlagClear, nullptr, {}, {}},
    {0x008C20, HookKind::Native, nullptr, clearIram, hookAt(0x8C23), {}},
    {0x008C2C, HookKind::Native, nullptr, clearWindow, hookAt(0x8C2F), {}},
    {0x008C58, HookKind::Wait, requestBitClear, nullptr, {}, {}},
    {0x008CB8, HookKind::Wait, requestClearAnswerSet, nullptr, {}, {}},
    {0x00A9D2, HookKind::Native, nullptr, fillEveryFourth, hookAt(0xA9E0), {}},
    {0x00AA26, HookKind::Native, nullptr, chooseEntry, hookAt(0xAA67), {}},
    {0x00AA8F, HookKind::Native, nullptr, clearBit14, kHookReturn, {}},
    {0x059D24, HookKind::Adjust, nullptr, scaleLightLevels, {}, {}},
    {0x05B58B, HookKind::Adjust, nullptr, skipWhenBusy, {}, {}},
    {0x078309, HookKind::Adjust, title4256, setDrawColour, {}, {}},
    {0x078B05, HookKind::Adjust, notTitle4256, setDrawColour, {}, {}},
    {0xD3E4C8, HookKind::Adjust, nullptr, matchStateWord, {}, {}},
    {0xD3E4EC, HookKind::Adjust, nullptr, resetColour, {}, {}},
    {0xD41C2B, HookKind::Adjust, nullptr, copyRow, {}, {}},
};

}  // namespace

// The prefilter is built from these rows' addresses alone.
const HookTable g_hooks4255 = {kRows4255, std::size(kRows4255), prefilterOf(kRows4255)};

}  // namespace KMRD
