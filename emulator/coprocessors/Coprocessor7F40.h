#pragma once
// The coprocessor behind registers $7F40-$7F5F (page kind 6), a member of the System record: a 24-bit
// processor that runs a program fetched from the cartridge ROM, with 4 KiB of data RAM, a 1,024-word
// data ROM, sixteen 24-bit registers and a block-copy engine on the main CPU's bus. Everything the
// main CPU sees of it lives in one 8 KiB window ($6000-$7FFF): the data RAM, the register bytes and
// the register file the instructions work on.
//
// The bus and the run loops reach it through read8, write8 and runProgram; the instructions are in
// c7f40/Instructions.cpp, their table in c7f40/InstructionTable.cpp, the native routines that stand
// for known programs of six titles in c7f40/Builtins.cpp.

#include <cstdint>

namespace KMRD {

struct System;

struct Coprocessor7F40 {
    // ---------------------------------------------------------------- fields, in record order
    System* system = nullptr;  // the owning console: the block copy and the bus instructions use its bus
    uint8_t window[8192] = {}; // byte i holds CPU address $6000 + i (windowByte indexes it by address)
    uint8_t busy = 0;          // 2 while a program runs, 0 when idle
    int32_t acc = 0;                       // 24 bits used
    int32_t productLow = 0;                // low 24 bits of the last product
    int32_t productHigh = 0;               // high 24 bits of the last product
    uint8_t busData = 0;                   // byte read from or to be written to the main CPU's bus
    int32_t busAddress = 0;                // bank in bits 16-23, address in bits 0-15
    int32_t romData = 0;                   // last word read from the data ROM
    uint16_t pageRegister = 0;             // target page of far jumps and far calls
    int32_t ramAddress = 0;                // data-RAM base address, 12 bits used
    uint8_t ramData[3] = {};               // data-RAM data register, byte 0 lowest
    uint8_t flags = 0;                     // kFlagN, kFlagZ, kFlagC, kFlagV
    uint8_t* programBase = nullptr;        // program word 0 in the ROM image; null for an origin outside it
    uint8_t pc = 0;                        // word index within the current page
    uint8_t slot = 0;                      // 0 or 1; 255 after a failed selection
    uint16_t pageTags[2] = {kNoPage, kNoPage}; // page held by each slot
    int32_t cost = 0;           // remaining cost units of a native routine; 0 while interpreted
    uint8_t builtinPending = 0; // 1 from a recognised start to the step that performs its routine
    uint8_t stackPointer = 0;   // 3 bits used
    uint16_t stackPage[8] = {};
    uint8_t stackPc[8] = {};
    uint32_t suspendSteps = 0;      // runner steps to sit out; kSuspendedUntilResumed = until $7F5D
    int32_t skip = 0;               // 1 when the next fetched instruction is discarded
    uint8_t fault = 0;              // status bit 1
    uint16_t instruction = 0;       // the word being executed: opcode in bits 8-15, operand in bits 0-7
    int32_t registerCache[16] = {}; // the register file as the native routines work on it
    uint8_t copying = 0;            // set while a block copy runs: its own write of $7F47 starts no copy

    using Instruction = void (Coprocessor7F40::*)();
    static const Instruction s_instructionDispatch[256];
    static const int32_t s_dataRom[1024]; // 24-bit constants: sines, reciprocals, roots

    static constexpr uint16_t kNoPage = 0xFFFF;
    static constexpr uint16_t kProgramPages = 2944; // valid pages 0-2,943 (1,507,328 bytes of program)
    static constexpr uint32_t kSuspendedUntilResumed = 0xFFFFFFFF;
    static constexpr uint8_t kRunning = 2;
    static constexpr uint8_t kFlagN = 0x10, kFlagZ = 0x20, kFlagC = 0x40, kFlagV = 0x80;
    static constexpr uint16_t kStatus = 0x7F5E;
    static constexpr uint16_t kRegisterFile = 0x7F80; // register n at kRegisterFile + 3n

    // The window byte of a CPU address $6000-$7FFF (the address's low 13 bits index the window).
    uint8_t& windowByte(uint16_t address) { return window[address & 0x1FFF]; }
    const uint8_t& windowByte(uint16_t address) const { return window[address & 0x1FFF]; }

    // ---------------------------------------------------------------- bus and run loops
    // The window byte at a CPU address $6000-$7FFF, or the status at $7F5E. No side effect.
    uint8_t read8(uint16_t address) const;
    // Stores the byte into the window, then runs the register action of its address.
    void write8(uint16_t address, uint8_t value);
    // One runner step. The run loops call it six times after every main-CPU instruction, so an idle
    // coprocessor costs one byte test here.
    void runProgram() {
        if (busy != kRunning) [[likely]]
            return;
        runStep();
    }

    // ---------------------------------------------------------------- program counter and pages
    // Selects the slot that holds `page` (or claims one) and sets pc; false when it failed, which
    // stops the coprocessor with a fault.
    bool selectCachePage(uint16_t page, uint8_t startPc);
    // pc += n, continuing at the next page number when it runs off the end of this one.
    void advancePc(uint8_t n);
    // The three bytes of a 24-bit value, lowest first, through write8.
    void writeRegister24(uint16_t address, int32_t value);

    // ---------------------------------------------------------------- instructions (one per group)
    void exec00(); // no operation
    void exec08(); // jump (0x08-0x1B)
    void exec24(); // skip on a flag (0x24-0x27)
    void exec28(); // call (0x28-0x3B)
    void exec3C(); // return
    void exec40(); // bus address + 1
    void exec48(); // reverse compare with a selector
    void exec4C(); // reverse compare with the immediate
    void exec50(); // compare with a selector
    void exec54(); // compare with the immediate
    void exec58(); // test (0x58, 0x5B)
    void exec59(); // sign-extend a byte
    void exec5A(); // sign-extend 16 bits
    void exec60(); // load A
    void exec61(); // load bus data
    void exec62(); // load bus address
    void exec63(); // load page register
    void exec64(); // A = immediate
    void exec65(); // bus data = immediate
    void exec66(); // bus address = immediate
    void exec67(); // page register = immediate
    void exec68(); // data-RAM byte at A into ramData (0x68-0x6A)
    void exec6C(); // data-RAM byte at ramAddress | immediate into ramData (0x6C-0x6E)
    void exec70(); // data ROM at A
    void exec74(); // data ROM at the instruction's index
    void exec7C(); // page register low byte
    void exec7D(); // page register high byte
    void exec80(); // add a selector
    void exec84(); // add the immediate
    void exec88(); // reverse subtract a selector
    void exec8C(); // reverse subtract the immediate
    void exec90(); // subtract a selector
    void exec94(); // subtract the immediate
    void exec98(); // multiply by a selector
    void exec9C(); // multiply by the immediate
    void execA0(); // XNOR a selector
    void execA4(); // XNOR the immediate
    void execA8(); // XOR a selector
    void execAC(); // XOR the immediate
    void execB0(); // AND a selector
    void execB4(); // AND the immediate
    void execB8(); // OR a selector
    void execBC(); // OR the immediate
    void execC0(); // shift or rotate by a selector's value (0xC0-0xC3, 0xC8-0xCB, 0xD0-0xD3, 0xD8-0xDB)
    void execC4(); // shift or rotate by the operand (0xC4-0xC7, 0xCC-0xCF, 0xD4-0xD7, 0xDC-0xDF)
    void execE0(); // store A
    void execE1(); // store bus data
    void execE8(); // ramData byte to the data RAM at A (0xE8-0xEA)
    void execEC(); // ramData byte to the data RAM at ramAddress | immediate (0xEC-0xEE)
    void execF0(); // swap A with a register
    void execF8(); // clear
    void execFC(); // halt

    // ---------------------------------------------------------------- native routines
    // One per entry key, each standing for the cartridge program that starts there; the runner
    // performs them (SpriteTableBuilder.cpp, BuiltinGeometry.cpp, BuiltinBitmaps.cpp) and adds their
    // cost. defer000 is what the start of entry 0x000 does; builtin000 runs when its wait is over.
    void defer000();
    void builtin000();
    void builtin210();
    void builtin300();
    void builtin500();
    void builtin700();
    void builtin800();
    void builtin801();
    void builtinB00();
    void builtinC00();

private:
    // Runner steps 2-7 of a running coprocessor.
    void runStep();
    void start(uint8_t startPc);
    void blockCopy(uint8_t destinationBank);
    // Stops with status bit 1, leaving no valid slot (a failed selection or fetch).
    void stopWithFault();
    // The instruction word at the program position, or false when it lies outside the ROM image.
    bool fetchWord(uint16_t& word) const;

    // Native routines (Builtins.cpp): whether the title has them and a start at this entry key has
    // one; performing it at the first step after the start (false: none, the program is interpreted);
    // finishing when its cost has run out, which is when entry 0x000 performs its routine.
    static bool hasBuiltins(uint16_t title);
    static bool isBuiltinEntry(uint32_t key);
    // The entry key of the program position (page x 256 + word), wide enough for every page: a start
    // on page 0x100 + p is not taken for one on page p. slot must be 0 or 1.
    uint32_t entryKey() const { return uint32_t(pageTags[slot]) << 8 | pc; }
    bool performBuiltin();
    void finishBuiltin();

    // What the routines share: the register file as registerCache, cost units for a count of program
    // instructions, data-RAM bytes by 12-bit address, and the product registers after their last
    // multiplication (c7f40/BuiltinMath.h forms the products).
    void loadRegisterCache();
    void writeBackRegisters(unsigned count);
    void chargeInstructions(uint32_t count);
    uint8_t ramByte(uint32_t address) const { return read8(dataRamAddress(address)); }
    void storeRamByte(uint32_t address, uint8_t value) { write8(dataRamAddress(address), value); }
    // A 24-bit value at a data-RAM address, lowest byte first, sign-extended; and its store.
    int32_t ramWord24(uint32_t address) const {
        const uint32_t value = ramByte(address) | ramByte(address + 1) << 8 | ramByte(address + 2) << 16;
        return int32_t(value << 8) >> 8;
    }
    void storeRam24(uint32_t address, int32_t value) {
        for (uint32_t i = 0; i < 3; ++i)
            storeRamByte(address + i, uint8_t(value >> 8 * i));
    }
    void keepProduct(int64_t product);
    // The next byte of the main CPU's bus at busAddress, which advances as the bus-address increment
    // does; and the next `count` bytes (up to 4) as a little-endian value.
    uint8_t nextBusByte();
    uint32_t nextBusBytes(unsigned count);
    // The bank of 0x800's vertex data: $28 for group A, $08 for group B.
    static uint8_t vertexBank(uint16_t title);
    // The wire-frame transform of 0x800 and 0x801 after their set-up.
    void wireFrame();
    // 0x300, 0x700 and 0xB00: the destination walk.
    enum class BitmapWalk : uint8_t { Rotated, RotatedWrapping, Scaled };
    void bitmapIntoTiles(BitmapWalk walk);

    // Operands and registers of the instruction set.
    int32_t registerValue(unsigned n) const;
    bool arithmeticSource(uint8_t selector, uint32_t& value) const;
    uint32_t shiftedAcc() const; // acc pre-shifted by the opcode's low two bits
    void setNZ(uint32_t result);
    void add(uint32_t x, uint32_t y);
    uint32_t subtract(uint32_t x, uint32_t y);
    bool condition() const;
    void jump(); // near or far, to the immediate or to acc's low byte, by the opcode's low bits
    void push();
    void shift(uint32_t count);
    void multiply(int64_t factor);
    void logic(uint32_t value);
    uint32_t ramDataValue() const;
    uint16_t dataRamAddress(uint32_t offset) const { return uint16_t(0x6000 | (offset & 0xFFF)); }
};

} // namespace KMRD
