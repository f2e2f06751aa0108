/*
 * Computes, bank by bank and 4 KiB page by page, what each cartridge map should put in the page
 * tables, so tests can compare a built table against it. expectedPage starts from basePage, the
 * work-RAM layout shared by every map, and switches on the MapCase to override pages with ROM,
 * scratch RAM or numbered kinds. decodeEntry turns a real table entry back into a PageRef.
 * samePage compares the two with expected ROM offsets wrapped by the image size, and describe
 * renders either side for failure messages.
 */
#pragma once
// A slow, table-by-table statement of every cartridge map, written row by row from the map tables,
// to check the builders page by page and the bus address by address.

#include <cstdint>
#include <string>

#include "emulator/cpu/System.h"

namespace KMRD::test {

// Kind marks a page served by a numbered kind rather than by memory; Unknown comes only from
// decodeEntry, when a host pointer falls in none of the known memories.
enum class Backing { Kind, Rom, WorkRam, Scratch, Unknown };

// kind is compared only for Backing::Kind and offset only for the memories, so the unused field
// stays 0.
struct PageRef {
    Backing backing = Backing::Kind;
    uintptr_t kind = 0;   // for Backing::Kind
    uint32_t offset = 0;  // for the memories; ROM offsets before the modulo
};

// Read and write can differ: rom() sends writes to kind 0, and chip kind 5 redirects writes of
// pages 6-7; time defaults to the slow access cost.
struct ExpectedPage {
    PageRef read, write;
    int16_t time = kAccessSlow;
};

enum class MapCase {
    Banks32K,
    Banks32KCommand,
    Banks32KGraphics,
    Banks32K7F40,
    Banks64K,
    Banks64KCommand,
    Banks64K7F40,
    ChipKind3,
    ChipKind5,
    Accelerator,
    AcceleratorOwn,  // the accelerator's own block of the accelerator map
};

// Gives each case a label for failure messages; a value outside the enum yields "?".
inline const char* name(MapCase c) {
    switch (c) {
        case MapCase::Banks32K: return "32K";
        case MapCase::Banks32KCommand: return "32K+command";
        case MapCase::Banks32KGraphics: return "32K+graphics";
        case MapCase::Banks32K7F40: return "32K+7F40";
        case MapCase::Banks64K: return "64K";
        case MapCase::Banks64KCommand: return "64K+command";
        case MapCase::Banks64K7F40: return "64K+7F40";
        case MapCase::ChipKind3: return "chip kind 3";
        case MapCase::ChipKind5: return "chip kind 5";
        case MapCase::Accelerator: return "accelerator main";
        case MapCase::AcceleratorOwn: return "accelerator own";
    }
    return "?";
}

inline PageRef kindRef(uintptr_t kind) { return {Backing::Kind, kind, 0}; }
inline PageRef romRef(uint32_t offset) { return {Backing::Rom, 0, offset}; }
inline PageRef workRef(uint32_t offset) { return {Backing::WorkRam, 0, offset}; }
inline PageRef scratchRef(uint32_t offset) { return {Backing::Scratch, 0, offset}; }

inline ExpectedPage both(PageRef ref, int16_t time = kAccessSlow) { return {ref, ref, time}; }
// ROM pages are read-only here: writes go to kind 0.
inline ExpectedPage rom(uint32_t offset, int16_t time = kAccessSlow) { return {romRef(offset), kindRef(0), time}; }

// Inclusive at both ends.
inline bool inRange(unsigned v, unsigned first, unsigned last) { return v >= first && v <= last; }
// Banks $00-$3F and $80-$BF, whose low pages carry work RAM and kinds 1 and 2 in basePage.
inline bool systemBank(unsigned b) { return b <= 0x3F || inRange(b, 0x80, 0xBF); }
// The accelerator map's ROM of the low banks: $00-$3F from ROM 0, $80-$BF from ROM $200000.
inline uint32_t acceleratorRom(unsigned b, unsigned p) {
    // Each bank supplies 32 KiB from pages 8-15; bank $81 page 9 gives $200000 + $8000 + $1000 =
    // $209000.
    return (b < 0x80 ? b * 0x8000 : 0x200000 + (b - 0x80) * 0x8000) + (p - 8) * 0x1000;
}

// The base map with work RAM, as every builder starts.
inline ExpectedPage basePage(unsigned b, unsigned p) {
    // Bank $7E maps the first 64 KiB of work RAM and $7F the next, so page 3 of $7F is offset
    // $13000; in the system banks pages 0-1 mirror the first 8 KiB, 2-3 are kind 1 and 4-5 kind 2,
    // both fast, and everything else falls to kind 0.
    if (b == 0x7E) return both(workRef(p * 0x1000));
    if (b == 0x7F) return both(workRef(0x10000 + p * 0x1000));
    if (systemBank(b)) {
        if (p <= 1) return both(workRef(p * 0x1000));
        if (p <= 3) return both(kindRef(1), kAccessFast);
        if (p <= 5) return both(kindRef(2), kAccessFast);
    }
    return both(kindRef(0));
}

inline ExpectedPage expectedPage(MapCase c, unsigned b, unsigned p) {
    // Every case but AcceleratorOwn returns base for the work-RAM banks and, in the system banks,
    // for pages 0-5 unless it overrides them first.
    const ExpectedPage base = basePage(b, p);
    const bool wram = b == 0x7E || b == 0x7F;
    switch (c) {
        case MapCase::Banks32K:
        case MapCase::Banks32KCommand:
        case MapCase::Banks32KGraphics:
        case MapCase::Banks32K7F40: {
            const bool command = c == MapCase::Banks32KCommand;
            const bool graphics = c == MapCase::Banks32KGraphics;
            if (wram) return base;
            // The graphics variant is checked first: banks $70-$71 are kind 12, pages 0-7 of
            // $72-$7D kind 3, the rest of $40-$7D ROM at 64 KiB per bank, and system pages 6-7
            // kind 11.
            if (graphics) {
                if (inRange(b, 0x70, 0x71)) return both(kindRef(12));
                if (inRange(b, 0x72, 0x7D) && p <= 7) return both(kindRef(3));
                if (inRange(b, 0x40, 0x7D)) return rom((b - 0x40) * 0x10000 + p * 0x1000);
                if (systemBank(b) && (p == 6 || p == 7)) return both(kindRef(11));
            }
            if (systemBank(b)) {
                // Command banks $30-$3F hand pages 6-15 to kind 5, ROM pages included, before the
                // general rule runs.
                if (command && inRange(b, 0x30, 0x3F) && p >= 6) return both(kindRef(5));
                if (p <= 5) return base;
                if (p <= 7) {
                    if (command) return both(kindRef(5));
                    if (c == MapCase::Banks32K7F40) return both(kindRef(6));
                    return both(scratchRef((p - 6) * 0x1000));
                }
                // Bit 7 of the bank is dropped, so $80 and $00 read the same ROM; bank $01 page 8
                // is offset $8000.
                return rom((b & 0x7F) * 0x8000 + (p - 8) * 0x1000);
            }
            if (p >= 8) return rom((b & 0x7F) * 0x8000 + (p - 8) * 0x1000);
            if (inRange(b, 0x70, 0x7D) || inRange(b, 0xF0, 0xFD)) return both(kindRef(3));
            // $40-$6F, $C0-$EF, $FE-$FF
            if (p <= 5 || command) return rom((b & 0x3F) * 0x4000 + p * 0x800);
            return both(scratchRef((p - 6) * 0x1000));
        }
        case MapCase::Banks64K:
        case MapCase::Banks64KCommand:
        case MapCase::Banks64K7F40: {
            if (wram) return base;
            if (systemBank(b)) {
                if (p <= 5) return base;
                // 64 KiB banks keep the bank's low six bits, so pages 8-15 of $01 and $81 and all
                // sixteen pages of $C1 map to $10000 + p * $1000.
                if (p >= 8) return rom((b & 0x3F) * 0x10000 + p * 0x1000);
                // For pages 6-7 the command variant claims banks with low bits up to $2F and the
                // $7F40 variant claims $00-$2F and all of $80-$BF; what remains goes to kind 4 if
                // the low bits are $30-$3F, else kind 0.
                if (c == MapCase::Banks64KCommand && (b & 0x3F) <= 0x2F) return both(kindRef(5));
                if (c == MapCase::Banks64K7F40 && (b <= 0x2F || b >= 0x80)) return both(kindRef(6));
                if ((b & 0x3F) >= 0x30) return both(kindRef(4));
                return both(kindRef(0));
            }
            return rom((b & 0x3F) * 0x10000 + p * 0x1000);
        }
        case MapCase::ChipKind3: {
            if (wram) return base;
            if (systemBank(b)) {
                if (p <= 5) return base;
                if (p <= 7) return both(kindRef(4));
                return rom((b & 0x3F) * 0x8000 + (p - 8) * 0x1000);
            }
            // Banks $40-$6F and $74-$7D end on kind 0; only $C0 and up carry ROM, 64 KiB per bank
            // from offset 0.
            if (inRange(b, 0x70, 0x73)) return both(kindRef(3));
            if (b >= 0xC0) return rom((b - 0xC0) * 0x10000 + p * 0x1000);
            return both(kindRef(0));
        }
        case MapCase::ChipKind5: {
            if (wram) return base;
            if (systemBank(b)) {
                if (p <= 5) return base;
                if (p <= 7) return both(scratchRef((p - 6) * 0x1000));
                return rom((b & 0x3F) * 0x8000 + (p - 8) * 0x1000);
            }
            if (inRange(b, 0x40, 0x7D)) {
                if (p <= 5) return rom((b - 0x40) * 0x4000 + p * 0x800);
                if (p <= 7) return both(scratchRef((p - 6) * 0x1000));
                return rom((b - 0x40) * 0x8000 + (p - 8) * 0x1000);
            }
            // Only $C0-$FF reach here; pages 6-7 read ROM but write scratch RAM.
            ExpectedPage page = rom((b - 0xC0) * 0x10000 + p * 0x1000);
            if (p == 6 || p == 7) page.write = scratchRef((p - 6) * 0x1000);
            return page;
        }
        case MapCase::Accelerator: {
            if (wram) return base;
            if (systemBank(b)) {
                // Page 3 is the accelerator's I-RAM kind 7 at its own access time, checked before
                // base so it replaces kind 1 there.
                if (p == 3) return both(kindRef(7), kAccessAcceleratorIram);
                if (p <= 5) return base;
                if (p <= 7) return both(kindRef(10));
                return rom(acceleratorRom(b, p));
            }
            if (inRange(b, 0x40, 0x43)) return both(kindRef(8));
            if (b >= 0xC0) return rom((b - 0xC0) * 0x10000 + p * 0x1000);
            return both(kindRef(0));
        }
        // No work-RAM banks are special-cased here: $7E-$7F and other unclaimed banks fall to kind
        // 0 at 2048, and every page carries an explicit time.
        case MapCase::AcceleratorOwn: {
            if (systemBank(b)) {
                if (p == 0 || p == 3) return both(kindRef(7), 512);
                if (p == 1) return both(kindRef(0), 2048);
                if (p == 2) return both(kindRef(1), 1536);
                if (p <= 5) return both(kindRef(2), 1536);
                if (p <= 7) return both(kindRef(10), 1024);
                return rom(acceleratorRom(b, p), 512);
            }
            if (inRange(b, 0x40, 0x43)) return both(kindRef(8), 1024);
            if (inRange(b, 0x60, 0x6F)) return both(kindRef(9), 1024);
            if (b >= 0xC0) return rom((b - 0xC0) * 0x10000 + p * 0x1000, 512);
            return both(kindRef(0), 2048);
        }
    }
    // Reached only by a value outside the enum.
    return base;
}

// What an actual table entry points at.
inline PageRef decodeEntry(const System& sys, const PageTableBlock& block, uintptr_t entry) {
    // Entries below kFirstHostEntry are kind numbers themselves; others become host pointers
    // through hostBlock, tried against ROM, the tail page, work RAM and the block's scratch RAM in
    // that order.
    if (entry < kFirstHostEntry) return kindRef(entry);
    const uint8_t* p = hostBlock(entry);
    if (sys.romImage && p >= sys.romImage && p < sys.romImage + sys.romSize) return romRef(uint32_t(p - sys.romImage));
    // The tail page lies outside the image range, so it is matched by identity and reported as the
    // page starting 2 KiB before the end.
    if (p == sys.romTailPage) return romRef(sys.romSize - 0x800);  // the only page that crosses the end
    if (p >= sys.workRam && p < sys.workRam + sizeof sys.workRam) return workRef(uint32_t(p - sys.workRam));
    if (p >= block.scratchRam && p < block.scratchRam + sizeof block.scratchRam)
        return scratchRef(uint32_t(p - block.scratchRam));
    return {Backing::Unknown, 0, 0};
}

inline bool samePage(const PageRef& expected, const PageRef& actual, uint32_t romSize) {
    if (expected.backing != actual.backing) return false;
    switch (expected.backing) {
        case Backing::Kind: return expected.kind == actual.kind;
        // Expected ROM offsets are wrapped by the image size, so with a 1 MiB image an expected
        // $100000 matches 0; romSize must be nonzero.
        case Backing::Rom: return expected.offset % romSize == actual.offset;
        default: return expected.offset == actual.offset;
    }
}

// Kinds and offsets print in decimal.
inline std::string describe(const PageRef& ref) {
    switch (ref.backing) {
        case Backing::Kind: return "kind " + std::to_string(ref.kind);
        case Backing::Rom: return "ROM+" + std::to_string(ref.offset);
        case Backing::WorkRam: return "WRAM+" + std::to_string(ref.offset);
        case Backing::Scratch: return "scratch+" + std::to_string(ref.offset);
        default: return "unknown host block";
    }
}

}  // namespace KMRD::test
