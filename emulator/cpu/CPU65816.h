#pragma once
// The main 65816 CPU: the base part of the console record KMRD::System.
//
// How members are defined. CPU65816<System> is an explicit specialisation, so it is an ordinary
// class: each member declared here is defined once, in any .cpp of emulator/cpu/, as a plain
// out-of-class definition that includes "emulator/cpu/System.h":
//
//     void CPU65816<System>::doA9() { ... }              // default handler of opcode $A9
//     uint32_t CPU65816<System>::addrDirectX() { ... }   // shared operand operation
//
// Per-title variants are explicit specialisations of the member templates declared beside each
// handler, defined in the per-title sources:
//
//     template <> void CPU65816<System>::do6B<4176u>() { ... }
//     template <> void CPU65816<System>::step<4196u>() { ... }
//
// A file that stores such a variant in s_opcodeDispatch declares the specialisation first.
// Handlers reach the rest of the console through system() (the derived System record); the bus
// and fetch/push/pull operations are inline (System.h) so hot handlers need no call for them.

#include <cstdint>

#include "emulator/cpu/Opcodes.h"

namespace KMRD {

struct System;

template <class SystemType>
struct CPU65816;

// Kinds of the scanline event machine.
enum EventKind : int32_t { Refresh = 0, Hdma = 1, EndOfLine = 2, HTimer = 3, SoundTimer = 4 };
inline constexpr int kEventKindCount = 5;

template <>
struct CPU65816<System> {
    using Handler = void (CPU65816::*)();

    // --- Scanline event chain (first members of the record) ---
    int32_t eventNext[kEventKindCount];      // the kind that follows each kind in this line's chain
    int32_t eventPosition[kEventKindCount];  // position of each kind within the line
    uint16_t hTimerPredecessor;              // kind after which HTimer is linked
    uint16_t eventKind;                      // kind of the pending event
    int32_t eventTarget;                     // position at which the pending event fires
    uint32_t frameNumber;                    // counted up at line 1

    // --- Registers ---
    uint32_t programCounter;  // PBR << 16 | PC; stepping adds to the whole value
    uint8_t openBus;          // what an unmapped read returns; latched by operand/pointer fetches
    int32_t cycles;           // position within the current line, in cycle units
    int32_t now;              // the cycle counter at the last event check
    uint8_t flagD, flagZ, flagN, flagC, flagM, flagX, flagV, flagI, flagE;
    uint8_t pStale;           // a flag byte changed after pCache was built
    uint8_t pCache;           // packed P
    uint8_t widthMode;        // accumulator16 + index8 (kept current only with the accelerator)
    uint8_t accumulator16;    // 1 when E and M are both 0
    uint8_t index8;           // 2 when E or X is set
    uint16_t x, y;
    uint16_t d;
    uint8_t dbr;
    uint16_t s;
    uint16_t a;                     // B is the high byte
    int32_t directPenalty;          // 0 when the low byte of D is 0, else one internal operation
    int32_t directIndexedPenalty;   // one internal operation plus directPenalty
    uint8_t workByte;               // the 8-bit value an instruction works on
    uint16_t workWord;              // the same at 16 bits
    uint8_t halted;                 // while set the default step does nothing

    // Cycle units of one internal operation: 1536, or 2048 with the accelerator. Set by the loader.
    static inline int32_t internalCycle = 1536;

    // Opcode table, written completely by power-on; tests install individual handlers.
    static Handler s_opcodeDispatch[256];

    System& system();  // the whole console record (System.h)

    // --- Flags ---
    uint8_t getP();
    void setP(uint8_t p);
    void updateWidthMode();
    bool accumulatorIs8() const { return (flagE | flagM) != 0; }
    bool indexIs8() const { return (flagE | flagX) != 0; }
    void recomputeDirectPenalties();

    // --- Operand fetches, loads and the stack (inline, System.h) ---
    uint8_t programByte(uint32_t pc);   // charged read at a program address; PC unchanged
    uint16_t programWord(uint32_t pc);
    uint8_t fetch8();
    uint8_t fetch8Latch();
    uint16_t fetch16();
    uint16_t fetch16Latch();
    uint32_t fetch24();
    uint32_t fetch24Latch();
    uint16_t load16(uint32_t address24);
    uint32_t load24(uint16_t address);
    void push8(uint8_t value);
    void push16(uint16_t value);
    void push24(uint32_t address24);
    uint8_t pull8();
    uint16_t pull16();
    uint32_t pull24();

    // --- Shared address operations; each returns a 24-bit effective address ---
    uint32_t addrDirectX();
    uint32_t addrAbsoluteX();
    uint32_t addrStackRelative();
    uint32_t addrDirectXIndirect();
    uint32_t addrDirectIndirect();
    uint32_t addrDirectIndirectY();
    uint32_t addrDirectIndirectLong();
    uint32_t addrDirectIndirectLongY();
    uint32_t addrStackRelativeIndirectY();

    // --- Shared instruction tails ---
    void loadX(uint16_t source);        // TSX and per-title transfers
    void loadAAbsolute();               // the LDA absolute body
    void storeA(uint32_t address24);
    void adc8(uint32_t a, uint32_t m);
    void adc16(uint32_t a, uint32_t m);
    void sbc8(uint32_t a, uint32_t m);
    void sbc16(uint32_t a, uint32_t m);
    void andA(uint32_t address24);
    void oraA(uint32_t address24);
    void eorA(uint32_t address24);
    void decMemory(uint32_t address24);
    void incX();
    void returnFromSubroutine();

    // --- Step and interrupt entry ---
    void step();
    template <unsigned Title>
    void step();  // per-title step functions
    void enterNmi();
    void enterIrq();

    // --- The 256 default handlers, and the per-title variant family of each opcode ---
#define KMRD_DECLARE_HANDLER(op) \
    void do##op();               \
    template <unsigned Title>    \
    void do##op();
    KMRD_FOR_EACH_OPCODE(KMRD_DECLARE_HANDLER)
#undef KMRD_DECLARE_HANDLER
};

using CPU = CPU65816<System>;

// Runs the handler of a table entry on the CPU. Every handler is a non-virtual member whose
// this-adjustment is 0, so with GCC the function address is called with the CPU itself: the
// handler's loads then need not wait for the adjustment read from the table, which a plain
// pointer-to-member call adds to every instruction's dependency chain.
inline void runHandler(CPU65816<System>& cpu, CPU65816<System>::Handler handler) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    using Function = void (*)(CPU65816<System>*);
    const Function function = (Function)(cpu.*handler);
#pragma GCC diagnostic pop
    function(&cpu);
#else
    (cpu.*handler)();
#endif
}

}  // namespace KMRD
