#pragma once
// Per-title accelerator hooks: the title groups 4252-4254, 4255-4257 and 4258-4260 have routines the
// run loop performs in one step (or waits out) instead of running the accelerator's own code. Each
// group is a table of rows (one file per group); one lookup walks it, one function applies a row.
//
// A row is installed only where its work is fixed byte for byte: elsewhere the title's own code
// runs, with the same result, only slower.

#include <cstddef>
#include <cstdint>

#include "emulator/accelerator/KX1.h"
#include "emulator/cpu/RunLoops.h"
#include "emulator/cpu/System.h"

namespace KMRD {

enum class HookKind : uint8_t {
    Wait,    // the accelerator is put at the main CPU's count; its part of the pass ends
    Native,  // the routine's work done here, then a resume; the part of the pass ends
    Adjust,  // state changed, then the instruction at the program address runs as usual
};

enum class HookResume : uint8_t {
    None,        // Adjust rows, and Native rows whose effect sets the program address itself
    Return,      // 16-bit address pulled, + 1, same bank
    LongReturn,  // 24-bit address pulled, low 16 bits + 1, in the pulled bank
    Fixed,       // the row's address in the same bank
};

enum class HookTime : uint8_t {
    Main,      // the accelerator's counter := the main CPU's
    Charged,   // its own counter plus `cost`
    MainPlus,  // the main CPU's counter plus `cost`
};

struct HookExit {
    HookResume resume = HookResume::None;
    uint16_t address = 0;  // HookResume::Fixed
};

constexpr HookExit hookAt(uint16_t address) { return {HookResume::Fixed, address}; }
inline constexpr HookExit kHookReturn{HookResume::Return};
inline constexpr HookExit kHookLongReturn{HookResume::LongReturn};

// No title slot: the row's address is the same in every title of its group.
inline constexpr uint8_t kAnyTitle = 0xFF;

struct HookRow {
    uint32_t address;                  // bank:address, 24 bits
    HookKind kind;
    bool (*condition)(System&);        // null: always
    bool (*effect)(System&);           // true: the routine took its second exit; null for Wait
    HookExit exit;
    HookExit secondExit;
    HookTime time = HookTime::Main;
    int32_t cost = 0;
    // Titles 4252-4254: index into LoadSettings::hookAddresses; the row fires only at the running
    // title's address there (`address` is then the column of titles 4252 and 4254).
    uint8_t titleSlot = kAnyTitle;
};

// 512 bits indexed by bits 0-8 of the program address: set for every hook address of a group, so
// almost every instruction is passed with one bit test.
struct HookPrefilter {
    uint64_t words[8] = {};
    constexpr void add(uint32_t address) { words[(address >> 6) & 7] |= uint64_t(1) << (address & 63); }
    constexpr bool mayHook(uint32_t address) const { return (words[(address >> 6) & 7] >> (address & 63)) & 1; }
};

struct HookTable {
    const HookRow* rows;
    size_t count;
    HookPrefilter prefilter;
};

template <size_t N>
constexpr HookPrefilter prefilterOf(const HookRow (&rows)[N]) {
    HookPrefilter filter;
    for (const HookRow& row : rows) filter.add(row.address);
    return filter;
}

// The three groups' tables (AcceleratorHooks4252.cpp, ...4255.cpp, ...4258.cpp).
extern const HookTable g_hooks4252;
extern const HookTable g_hooks4255;
extern const HookTable g_hooks4258;

// The ten title-dependent addresses of titles 4252-4254, in LoadSettings::hookAddresses order: record
// append, item packing, tile block, sprite clear, span tables, colour blend, edge walk, span point,
// full-height span point, indirect span point. The column of titles 4252 and 4254, then title 4253's.
inline constexpr uint32_t kTitleHookAddresses4252[10] = {0xC06D71, 0xC06E60, 0xC18FA1, 0xC26DB6, 0xC35833,
                                                         0xC3C0C9, 0xC9DF20, 0xC9DF8F, 0xC9DFC5, 0xC9DFF8};
inline constexpr uint32_t kTitleHookAddresses4253[10] = {0xC06CCC, 0xC06DBB, 0xC18F85, 0xC26DAA, 0xC358B1,
                                                         0xC3C04B, 0xC9DEFA, 0xC9DF69, 0xC9DF9F, 0xC9DFD2};
// Fills LoadSettings::hookAddresses for `title` (zeros outside 4252-4254).
void setTitleHookAddresses(uint16_t title, uint32_t (&addresses)[10]);

// Per-title state words of $D3:E4C8 (titles 4255-4257) and what each one sets. The table is a
// title's data the loader does not carry yet, so it starts empty and the hook never matches.
enum class StateWordAction : uint8_t { Colour4210, Colour5ECF, RomOneByte, RomFourBytes };
struct StateWordRow {
    uint64_t word;
    StateWordAction action;
};
struct StateWordTable {
    StateWordRow rows[11] = {};
    uint8_t count = 0;
};
extern StateWordTable g_stateWords4255;

// The accelerator's program address as one 24-bit value (bank = low byte of pbr).
inline uint32_t programAddress24(const KX1& k) { return uint32_t(uint8_t(k.pbr)) << 16 | k.pc; }

// The row of `table` for the program address, whose condition holds, or null.
const HookRow* findHook(System& sys, const HookTable& table, uint32_t address24);

// Applies a found row; true when the accelerator's part of the pass ends (Wait and Native).
bool applyHook(System& sys, const HookRow& row);

// Memory views of the hooks: I-RAM, the accelerator's BW-RAM window, BW-RAM and work RAM, each
// offset reduced to its memory; words little-endian.
namespace hookmem {
inline uint8_t& I(System& s, uint32_t o) { return s.kx1.iram[o & 0x7FF]; }
inline uint8_t& W(System& s, uint32_t o) { return s.kx1.kx1Window[o & 0x1FFF]; }
inline uint8_t& BW(System& s, uint32_t o) { return s.kx1.bwram[o & s.kx1.bwramMask]; }
inline uint8_t& WRAM(System& s, uint32_t o) { return s.workRam[o & 0x1FFFF]; }
template <uint8_t& (*View)(System&, uint32_t)>
inline uint16_t read16(System& s, uint32_t o) { return uint16_t(View(s, o) | View(s, o + 1) << 8); }
template <uint8_t& (*View)(System&, uint32_t)>
inline void write16(System& s, uint32_t o, uint16_t v) {
    View(s, o) = uint8_t(v);
    View(s, o + 1) = uint8_t(v >> 8);
}
inline uint16_t I16(System& s, uint32_t o) { return read16<I>(s, o); }
inline uint16_t W16(System& s, uint32_t o) { return read16<W>(s, o); }
inline uint16_t BW16(System& s, uint32_t o) { return read16<BW>(s, o); }
inline uint16_t WRAM16(System& s, uint32_t o) { return read16<WRAM>(s, o); }
// The registers a routine leaves.
inline void leaveRegisters(KX1& k, uint16_t a, uint16_t x, uint16_t y) {
    k.a = a;
    k.x = x;
    k.y = y;
}
// A ROM byte written only inside the loaded image.
inline void writeRom(System& s, uint32_t offset, uint8_t value) {
    if (s.romImage && offset < s.romSize) s.romImage[offset] = value;
}
}  // namespace hookmem

namespace runloop {

// The accelerator's turn of the hooked loops: interleaveAccelerator with the table looked up before
// each instruction. The prefilter keeps the lookup off the common path.
[[gnu::always_inline]] inline void interleaveWithHooks(System& sys, int32_t limit, const HookTable& table) {
    KX1& k = sys.kx1;
    if (k.interruptPending) sys.tickKX1Interrupts();
    for (int32_t n = 0; !k.held && k.cycles <= sys.cycles && (limit < 0 || n < limit); ++n) {
        const uint32_t address = programAddress24(k);
        if (table.prefilter.mayHook(address)) [[unlikely]] {
            if (const HookRow* row = findHook(sys, table, address); row && applyHook(sys, *row)) break;
        }
        stepAccelerator(k);
    }
    if (k.cpuIrqEnable & k.cpuStatus) raiseAcceleratorRequests(sys);
}

}  // namespace runloop

}  // namespace KMRD
