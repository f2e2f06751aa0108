#pragma once
// The accelerator coprocessor (KX1): a second 65816 on the cartridge with 2 KiB of internal RAM
// (I-RAM), its own page tables over ROM, I-RAM and the cartridge RAM (here BW-RAM), a bitmap view of
// BW-RAM and the register block at $2200-$23FF it shares with the main CPU. The record is a member
// of the System, set up once by setUpAccelerator.
//
// The bus is inline at the end of this header for host and I-RAM pages; the page kinds are in
// KX1Bus.cpp, the BW-RAM windows and the bitmap view in BwramWindow.cpp.

#include <cstdint>

#include "emulator/cpu/Opcodes.h"
#include "emulator/cpu/PageTables.h"

namespace KMRD {

struct KX1;
struct System;

// The base of the accelerator's CPU. Each of its operations has exactly one implementation, so they
// are plain members of KX1 (no table of virtual operations); this stays a tag for the CPU's type.
struct KX1Core {};

template <class Core>
struct KX1_CPU65816;

// The width-mode row of the opcode table: (E or M ? 0 : 1) + (E or X ? 2 : 0). Row 0: 8-bit A and
// 16-bit index; row 1: both 16-bit; row 2: both 8-bit; row 3: 16-bit A and 8-bit index. Emulation
// mode always runs in row 2.
constexpr uint8_t widthModeOf(uint8_t flagE, uint8_t flagM, uint8_t flagX) {
    return uint8_t(((flagE | flagM) ? 0 : 1) + ((flagE | flagX) ? 2 : 0));
}
constexpr bool rowHasWideA(unsigned row) { return (row & 1) != 0; }
constexpr bool rowHasNarrowIndex(unsigned row) { return (row & 2) != 0; }

// The accelerator's CPU operations; each takes the accelerator member of the System.
template <>
struct KX1_CPU65816<KX1Core> {
    // Reset: PC from the reset vector, S = $01FF, emulation mode, P = $34, interrupt state cleared.
    // Leaves `held` alone.
    static void reset(KX1& kx1);
    // One instruction, or nothing while held (the run loops use the inline form, KX1Step.h).
    static void step(KX1& kx1);
    // Interrupt entry: PC (and PBR in native mode) and P pushed, I set, D cleared, the vector loaded.
    static void enterNmi(KX1& kx1);
    static void enterIrq(KX1& kx1);
    // The entry itself, also that of BRK and COP: `returnAddress` pushed (after PBR in native mode),
    // then P, which the open-bus latch takes; I set, D cleared; PC from the bank-0 vector at
    // `vectorAddress` (its page's time twice), PBR 0; one io in emulation mode, two in native mode.
    static void enterVector(KX1& kx1, uint16_t returnAddress, uint16_t vectorAddress);
    // Catch-up at the end of a general DMA: the events that fell due during the transfer (sound CPU,
    // lines, HDMA), then the accelerator up to the main CPU's counter.
    static void exec(System& sys);

    // P is held unpacked, one byte per flag; these pack it on demand and keep the width mode.
    static void setP(KX1& kx1, uint8_t p);
    static uint8_t getP(KX1& kx1);
    static void updateMode(KX1& kx1);
    // D and the direct-page penalties it implies, in the main CPU's internal-operation time: one when
    // D's low byte is non-zero, one more for the indexed direct modes.
    static void setDirectPage(KX1& kx1, uint16_t d);

    // The bus. None of these charges time or changes the open-bus latch: the callers do both.
    static uint8_t read8(KX1& kx1, uint8_t bank, uint16_t address);
    static void write8(KX1& kx1, uint8_t bank, uint16_t address, uint8_t value);
    // Low byte first. A word at page offset $FFF is two byte accesses, the second at the 24-bit
    // successor ($12:FFFF is followed by $13:0000).
    static uint16_t read16(KX1& kx1, uint32_t address24);
    static void write16(KX1& kx1, uint32_t address24, uint16_t value);
    // The page kinds of the bus (never a host page). The opcode fetch of the run loops and the
    // instruction handlers' inline copies of the bus use them too, so every path agrees.
    static uint8_t readSpecial(KX1& kx1, uintptr_t kind, uint8_t bank, uint16_t address);
    static void writeSpecial(KX1& kx1, uintptr_t kind, uint8_t bank, uint16_t address, uint8_t value);
    static uint16_t read16Special(KX1& kx1, uintptr_t kind, uint32_t address24);
    static void write16Special(KX1& kx1, uintptr_t kind, uint32_t address24, uint16_t value);

    // The stack, in bank 0 at the full 16-bit S. Pushes are free; pulls charge each byte its own
    // page's time. In emulation mode S goes back into page 1 only after the bytes are accessed (so
    // a push at $0100 writes $00:00FF too), and pull8 leaves that to its caller. None touches the
    // open-bus latch.
    static void push8(KX1& kx1, uint8_t value);
    static void push16(KX1& kx1, uint16_t value);
    static void push24(KX1& kx1, uint8_t bank, uint16_t value);
    static uint8_t pull8(KX1& kx1);
    static uint16_t pull16(KX1& kx1);
    // The 16-bit value in bits 0-15, the bank byte in bits 16-23.
    static uint32_t pull24(KX1& kx1);

    // ADC and SBC on the accumulator value `a` (its low byte at 8 bits) and the operand `m`: A (an 8-bit
    // result keeps B), C, V, N and Z, binary or decimal by D (instructions/AddSubtract.cpp).
    static void adc8(KX1& kx1, uint8_t a, uint8_t m);
    static void adc16(KX1& kx1, uint16_t a, uint16_t m);
    static void sbc8(KX1& kx1, uint8_t a, uint8_t m);
    static void sbc16(KX1& kx1, uint16_t a, uint16_t m);

    // The opcode handlers: doXX<Row> runs opcode $XX in width-mode row Row and charges what the
    // instruction costs beyond its opcode fetch. Each instruction family defines its opcodes in a
    // file of instructions/ (KX1Instructions.h); KX1OpcodeTable.cpp lays them out.
#define KMRD_KX1_DECLARE_HANDLER(op) \
    template <unsigned Row>         \
    static void do##op(KX1& kx1);
    KMRD_FOR_EACH_OPCODE(KMRD_KX1_DECLARE_HANDLER)
#undef KMRD_KX1_DECLARE_HANDLER
};

// What can ask for an interrupt (its status bit and enable bit in the table of KX1Interrupts.cpp).
// Arming a character conversion sets the main CPU's status bit, yet makes the accelerator's IRQ
// pending as the DMA-finished request does.
enum class Kx1Request : uint8_t { IrqFromCpu, NmiFromCpu, DmaFinished, CharacterConversion };

struct KX1 {
    uint32_t io;                      // cycle units of one internal operation: 1024, 512 for titles 4255-4260
    uint16_t pc;
    // The program bank is the low byte; pc and pbr step as one 32-bit word, so the high byte catches a
    // carry out of bank $FF. Every page lookup takes the low byte only.
    uint16_t pbr;
    uint8_t openBus;                  // what unmapped pages read
    int32_t cycles;                   // main-CPU cycle units, relative to the current line
    uint8_t branchSkip;               // one-shot flag of the conditional branches
    uint8_t* iram;                    // the 2 KiB I-RAM, shared with the main CPU at $3000-$37FF
    PageTableBlock pages;             // read pages, write pages and access times, built with the main CPU's
    uint8_t interruptPending;         // bit 7 NMI pending, bit 6 IRQ pending
    uint8_t irqSource;                // bit 7 a one-shot source
    int32_t nmiDelay;
    int32_t irqDelay;
    uint8_t waiting;                  // set by WAI
    uint8_t held;                     // 1 while $2200 holds the accelerator stopped
    uint16_t resetVectorAddress;      // bank-0 addresses the vectors are read from
    uint16_t nmiVectorAddress;
    uint16_t irqVectorAddress;
    uint16_t nmiVectorAddressEmulation;
    uint16_t irqVectorAddressEmulation;
    uint8_t* bwram;                   // the System's cartridge-RAM buffer
    uint8_t* cpuWindow;               // the 8 KiB block the main CPU sees at $6000-$7FFF
    uint8_t* kx1Window;               // the 8 KiB block the accelerator sees there (byte view)
    uint32_t bwramMask;               // bwramSize - 1, or 0 without BW-RAM
    uint32_t bwramSize;               // 1 KiB << the header's RAM-size byte
    uint8_t flagD, flagZ, flagN, flagC, flagM, flagX, flagV, flagI, flagE;
    uint8_t pDirty;                   // a flag byte changed after pCache was built
    uint8_t pCache;                   // packed P
    uint8_t widthMode;                // 0-3: the row of the opcode table
    uint8_t wideA;                    // 1 when A is 16-bit
    uint8_t narrowIndex;              // 2 when X and Y are 8-bit
    uint16_t x, y, d;
    uint8_t dbr;
    uint16_t s;
    uint16_t a;                       // B is the high byte
    uint32_t dpPenalty, dpIndexPenalty;
    System* system;                   // the owning console record

    // Register block ($2200-$23FF), zero when built except bwramProtectArea.
    uint8_t cpuVectors[4];            // $220C-$220F, stored only
    uint8_t kx1Vectors[6];            // $2203-$2208: reset, NMI and IRQ vectors of the accelerator
    uint8_t cpuIrqEnable;             // $2201: bit 7 IRQ from the accelerator, bit 5 character-conversion IRQ
    uint8_t kx1IrqEnable;             // $220A
    uint8_t cpuStatus;                // $2300: bit 7 IRQ to the main CPU, bit 5 character conversion, message
    uint8_t kx1Status;                // $2301
    uint8_t cpuWindowMap;             // $2224
    uint8_t kx1WindowMap;             // $2225: bit 7 the bitmap view, bits 0-6 the block
    uint8_t cpuBwramWriteEnable;      // $2226-$2228, stored only
    uint8_t kx1BwramWriteEnable;
    uint8_t bwramProtectArea;
    uint8_t bitmapFormat;             // $223F: bit 7 2-bit pixels, else 4-bit
    uint8_t timerControl;             // $2210
    uint16_t hCount, vCount;          // $2212-$2215
    uint8_t dmaControl;               // $2230
    uint8_t charConvControl;          // $2231: bits 0-1 colour depth, bits 2-4 log2 of the width in tiles
    uint32_t dmaSource;               // bitmap address in BW-RAM (18 bits used)
    uint32_t dmaDest;                 // tile buffer address in I-RAM (11 bits used)
    uint16_t dmaCount;
    uint8_t charConvPending;          // a general DMA to $2118 from banks $40-$4F converts while set
    uint8_t dmaRunning;               // set while runDma copies: the transfer cannot start another
    uint8_t mathControl;              // $2250-$2254 and the results read at $2306-$230B
    uint16_t mathA, mathB;
    uint64_t mathResult;
    uint8_t mathOverflow;
    uint8_t bitReadControl;           // $2258-$225B, stored only
    uint32_t bitReadAddress;
    // The colour swap of titles 4255 and 4256: the title's six built-in colours (null while none is
    // installed) and whether the last apply matched work RAM.
    const uint16_t* titleColours;
    uint8_t titlePaletteSwapped;

    // Holds the display's flash filters off for a number of frames; set by the ROM-patch object of
    // the loaded title, null while none exists.
    static inline void (*s_flashFilterCountdownHook)(int32_t frames) = nullptr;

    // The register block: reads of $2300-$23FF and writes of $2200-$22FF from the main CPU, the whole
    // block both ways from the accelerator.
    uint8_t readRegister(uint16_t address);
    void writeRegister(uint16_t address, uint8_t value);
    // A request from the main CPU's register writes or from the accelerator's DMA and conversion
    // arming: its status bit is set, and when enabled the accelerator's interrupt is made pending (a
    // waiting accelerator resumes after WAI).
    void requestInterrupt(Kx1Request request);
    // $2236 and $2237 once their byte is stored: $2237 runs the transfer; $2236 arms a character
    // conversion (dmaControl bit 5), runs a transfer into I-RAM (bits 5 and 2 clear) or leaves a
    // transfer into BW-RAM to $2237. A rule met while a transfer runs starts nothing.
    void startDma(uint16_t address);
    // The plain transfer: dmaCount bytes through the accelerator's bus, free of charge, then the
    // DMA-finished request.
    void runDma();
    // $2254 once its byte is stored: the multiply, divide or multiply-accumulate mathControl selects.
    void runMathOperation();
    // $2220-$2223: ROM block `block` (0-3) of both processors' read tables from the register value.
    void mapRomBlock(unsigned block, uint8_t value);

    // BW-RAM window ($6000-$7FFF, page kind 10) and bitmap view (banks $60-$6F, page kind 9). Pixels
    // read as 0-15 or 0-3; a write keeps the other pixels of its byte.
    uint8_t readBwramWindow(uint16_t address);
    uint8_t readBitmap(uint8_t bank, uint16_t address);
    void writeBwramWindow(uint16_t address, uint8_t value);
    void writeBitmap(uint8_t bank, uint16_t address, uint8_t value);
    // The window maps ($2224, $2225): the block pointers are set here, reduced to BW-RAM, so every
    // window access is one masked index.
    void setCpuWindowMap(uint8_t value);
    void setKx1WindowMap(uint8_t value);
    // Mode 0 compares the six colour words at work RAM $000542 with titleColours and, when their sums
    // agree, writes them dimmed to a fifth; mode 1 writes the built-in colours back after a matching
    // apply. The writes leave the main CPU's clock alone.
    void swapTitlePalette(uint8_t mode);
    // The 8 KiB block `block` of BW-RAM, wrapped to its size.
    uint8_t* windowBlock(uint32_t block) const { return bwram + ((block << 13) & bwramMask); }
};

// pc and pbr advance as one 32-bit word: counting past $FFFF continues at $0000 of the next bank,
// and a carry out of bank $FF lands in pbr's high byte.
inline void advanceProgramWord(KX1& k, uint32_t count) {
    const uint32_t next = ((uint32_t(k.pbr) << 16) | k.pc) + count;
    k.pc = uint16_t(next);
    k.pbr = uint16_t(next >> 16);
}

// Sets pc and pbr from one 32-bit word, stored together: the next opcode fetch reads them as one word,
// and a read that spans two separate stores waits for both to retire.
inline void setProgramWord(KX1& k, uint32_t word) {
    k.pc = uint16_t(word);
    k.pbr = uint16_t(word >> 16);
}

// Emulation mode keeps S in page 1. The stack operations apply this once their bytes are accessed,
// the single-byte pulls right after their pull8, and XCE on entering emulation mode.
inline void keepStackInPageOne(KX1& k) {
    if (k.flagE) k.s = uint16_t(0x0100 | (k.s & 0xFF));
}

// 8-bit index registers (E or X set) hold zero high bytes from here on: SEP, PLP, RTI and XCE apply
// this once their flags are in.
inline void clearNarrowIndexHighBytes(KX1& k) {
    if (k.flagE | k.flagX) {
        k.x &= 0xFF;
        k.y &= 0xFF;
    }
}

// Sets the accelerator's construction values: held, the vector addresses, I-RAM, the BW-RAM buffer
// and both windows at its start, the base page tables, the register block, the internal-operation
// time of the title and the owning System. Every console record is built through it.
void setUpAccelerator(System& sys, uint8_t* cartridgeRam, uint8_t* iram, uint16_t titleNumber);

// ==================================================================== inline fast paths

// I-RAM is the accelerator's working memory, so the bus serves its pages (kind 7) in line beside the
// host pages. The I-RAM byte behind `address` when `bytes` bytes from it lie in the first 2 KiB of an
// I-RAM page, else null: the rest of the page, and a word at the last byte, go to the page kinds.
inline uint8_t* iramPointer(KX1& kx1, uintptr_t entry, uint32_t address, uint32_t bytes) {
    const uint32_t offset = address & 0xFFF;
    return entry == kPageAcceleratorIram && offset + bytes <= 0x800 ? kx1.iram + offset : nullptr;
}

[[gnu::always_inline]] inline uint8_t KX1_CPU65816<KX1Core>::read8(KX1& kx1, uint8_t bank, uint16_t address) {
    const uintptr_t entry = kx1.pages.read[pageIndex(bank, address)];
    if (isHostEntry(entry)) [[likely]]
        return hostBlock(entry)[address & 0xFFF];
    if (const uint8_t* p = iramPointer(kx1, entry, address, 1)) return *p;
    return readSpecial(kx1, entry, bank, address);
}

[[gnu::always_inline]] inline void KX1_CPU65816<KX1Core>::write8(KX1& kx1, uint8_t bank, uint16_t address,
                                                                 uint8_t value) {
    const uintptr_t entry = kx1.pages.write[pageIndex(bank, address)];
    if (isHostEntry(entry)) [[likely]] {
        hostBlock(entry)[address & 0xFFF] = value;
        return;
    }
    if (uint8_t* p = iramPointer(kx1, entry, address, 1)) {
        *p = value;
        return;
    }
    writeSpecial(kx1, entry, bank, address, value);
}

[[gnu::always_inline]] inline uint16_t KX1_CPU65816<KX1Core>::read16(KX1& kx1, uint32_t address24) {
    address24 &= 0xFFFFFF;
    if ((address24 & 0xFFF) == 0xFFF) {
        const uint32_t next = (address24 + 1) & 0xFFFFFF;
        const uint8_t low = read8(kx1, uint8_t(address24 >> 16), uint16_t(address24));
        return uint16_t(low | read8(kx1, uint8_t(next >> 16), uint16_t(next)) << 8);
    }
    const uintptr_t entry = kx1.pages.read[address24 >> 12];
    if (isHostEntry(entry)) [[likely]] {
        const uint8_t* p = hostBlock(entry) + (address24 & 0xFFF);
        return uint16_t(p[0] | p[1] << 8);
    }
    if (const uint8_t* p = iramPointer(kx1, entry, address24, 2)) return uint16_t(p[0] | p[1] << 8);
    return read16Special(kx1, entry, address24);
}

[[gnu::always_inline]] inline void KX1_CPU65816<KX1Core>::write16(KX1& kx1, uint32_t address24,
                                                                  uint16_t value) {
    address24 &= 0xFFFFFF;
    if ((address24 & 0xFFF) == 0xFFF) {
        const uint32_t next = (address24 + 1) & 0xFFFFFF;
        write8(kx1, uint8_t(address24 >> 16), uint16_t(address24), uint8_t(value));
        write8(kx1, uint8_t(next >> 16), uint16_t(next), uint8_t(value >> 8));
        return;
    }
    const uintptr_t entry = kx1.pages.write[address24 >> 12];
    if (isHostEntry(entry)) [[likely]] {
        uint8_t* p = hostBlock(entry) + (address24 & 0xFFF);
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        return;
    }
    if (uint8_t* p = iramPointer(kx1, entry, address24, 2)) {
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        return;
    }
    write16Special(kx1, entry, address24, value);
}

// ---- the stack: every access goes through the bus at bank 0 and the full 16-bit S, so a stack in
// I-RAM, BW-RAM or a register page behaves as any other access there.

// One byte pulled: S moved first, the byte charged at its own page.
[[gnu::always_inline]] inline uint8_t pullStackByte(KX1& k) {
    ++k.s;
    k.cycles += k.pages.accessTime[pageIndex(0, k.s)];
    return KX1_CPU65816<KX1Core>::read8(k, 0, k.s);
}

[[gnu::always_inline]] inline void KX1_CPU65816<KX1Core>::push8(KX1& k, uint8_t value) {
    write8(k, 0, k.s--, value);
    keepStackInPageOne(k);
}

[[gnu::always_inline]] inline void KX1_CPU65816<KX1Core>::push16(KX1& k, uint16_t value) {
    write8(k, 0, k.s--, uint8_t(value >> 8));
    write8(k, 0, k.s--, uint8_t(value));
    keepStackInPageOne(k);
}

// The page-1 rule is the caller's: each single-byte pull applies it right after.
[[gnu::always_inline]] inline uint8_t KX1_CPU65816<KX1Core>::pull8(KX1& k) { return pullStackByte(k); }

[[gnu::always_inline]] inline uint16_t KX1_CPU65816<KX1Core>::pull16(KX1& k) {
    const uint8_t low = pullStackByte(k);
    const uint8_t high = pullStackByte(k);
    keepStackInPageOne(k);
    return uint16_t(low | high << 8);
}

// PLP and RTI: P pulled, S back in page 1 right after, then the widths (M and X from the pulled byte,
// also in emulation mode) and the index high bytes they imply.
inline void pullStatus(KX1& k) {
    const uint8_t p = KX1_CPU65816<KX1Core>::pull8(k);
    keepStackInPageOne(k);
    KX1_CPU65816<KX1Core>::setP(k, p);
    clearNarrowIndexHighBytes(k);
}

}  // namespace KMRD
