#pragma once
// The accelerator coprocessor: a second 65816 on the cartridge with its own bus and page tables.
// Declared here with the fields and operations the main console uses; the accelerator unit defines
// the operations.

#include <cstdint>

#include "emulator/cpu/PageTables.h"

namespace KMRD {

struct KX1;
struct KX1Core;
struct System;

template <class Core>
struct KX1_CPU65816;

// The accelerator's CPU operations; each takes the accelerator member of the System.
template <>
struct KX1_CPU65816<KX1Core> {
    // Reset: PC from the reset vector, S = $01FF, emulation mode, P = $34, interrupt state cleared.
    static void reset(KX1& kx1);
    // One instruction, or nothing while halted by $2200.
    static void step(KX1& kx1);
    static void enterNmi(KX1& kx1);
    static void enterIrq(KX1& kx1);
    static uint8_t read8(KX1& kx1, uint8_t bank, uint16_t address);
    static uint16_t pull16(KX1& kx1);
    static uint32_t pull24(KX1& kx1);
    // Catch-up at the end of a general DMA: the events that fell due during the transfer (sound CPU,
    // lines, HDMA), then the accelerator up to the main CPU's counter.
    static void exec(System& sys);
};

struct KX1 {
    PageTableBlock pages;          // its own bus map, built with the main CPU's
    uint32_t cartridgeRamSize;
    uint32_t cartridgeRamMask;
    uint8_t* ramWindow;            // the 8 KiB block seen at $6000-$7FFF (page kind 10)
    uint8_t* iram;                 // 2 KiB internal RAM
    uint16_t programCounter;
    uint8_t programBank;
    int32_t cycles;                // main-CPU cycle units, relative to the current line
    uint32_t io;                   // cycle units of one internal operation: 0x400, 0x200 for titles 4255-4260
    uint8_t openBus;
    uint8_t haltedBy2200;
    uint8_t interruptFlags;        // bit 7 NMI pending, bit 6 IRQ pending
    uint8_t irqSources;            // bit 7 a one-shot source
    int32_t nmiDelay;
    int32_t irqDelay;
    uint8_t flagI;
    uint8_t flagC;
    uint8_t widthMode;             // 0-3, encoded as the main CPU's
    uint16_t x, y, s, a;
    uint8_t mainInterruptEnable;   // $2201, bits 7 and 5 kept
    uint8_t mainInterruptRequest;  // bit 7 by $2209, bit 5 by a $2236 write; $2202 clears
    // Character conversion: a general DMA to $2118 from banks $40-$4F converts while it is pending.
    uint8_t charConvPending;       // set when the accelerator starts a conversion, cleared when it ends it
    uint8_t charConvControl;       // $2231: bits 0-1 colour depth, bits 2-4 log2 of the width in tiles
    uint32_t dmaSource;            // bitmap address in BW-RAM (18 bits used)
    uint32_t dmaDest;              // tile buffer address in I-RAM (11 bits used)

    // Register file seen by the main CPU: reads $2300-$23FF, writes $2200-$22FF.
    uint8_t readRegister(uint16_t address);
    void writeRegister(uint16_t address, uint8_t value);
    // Opcode fetches of the accelerator from its page kinds 9 and 10.
    uint8_t readBitmap(uint32_t address);
    uint8_t readBwramWindow(uint32_t address);
};

}  // namespace KMRD
