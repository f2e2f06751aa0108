#pragma once
// The graphics coprocessor: sixteen 16-bit registers and an instruction set of its own, run in
// slices of steps (one per instruction or prefix) at the end of every scanline. One object per
// process, `g_rzp`; it takes part only while the load settings say the cartridge carries it.
//
// The cache rule. Fetches within 512 bytes of the 16-byte-aligned cache base ($303E-$303F) read the
// cache memory ($3100-$32FF) where their line is marked; the main CPU marks a line by writing its last
// byte, a fetch from a ROM bank by filling it (a RAM bank fills none). The window moves exactly when
// the program bank or the aligned base changes ($3034, $303E/$303F, cache-base instruction, long
// jump), and a move clears the marks. A $3030 write that leaves the running bit clear moves the base
// to 0 only when the main CPU has marked no line since the window last moved.
//
// So RAM code the main CPU rewrites runs as written at the next start, and bytes it places in the
// cache memory run instead of the program bank's until the window moves: placed after a $3030 = 0
// they run at $0000; placed while the window is where a program that stopped by itself left it, they
// run there, and a $3030 = 0 after them keeps it. Two orders are not served, since placed lines keep
// the window they were placed for and a start outside it fetches from the program bank: a $3030 = 0,
// lines placed, a start at $8000 (the lines went to the window at 0); and the window moved away from
// 0, lines placed, a $3030 = 0, a start at $0000 (the lines stay with the window they were placed
// for). A host therefore sets the program bank ($3034) and the base its lines run at ($303E/$303F)
// before it places them.
//
// The ROM and RAM grants ($303A bits 4 and 3) are needed only by the accesses to ROM and RAM: a
// program in the cache runs without them, and a step that would touch ungranted memory waits for a
// later slice. A stop drops the byte after it, but fetches it first where it may be read (a marked
// line, or the program bank with its grant): from a granted ROM bank, inside the window, it fills
// that line. Where it may not be read it is not fetched, so a stop that ends a line needs no grant.
//
// The main CPU sees the 768-byte register file at $3000-$32FF. Between runs the registers, the
// pending prefix and the fetched-ahead opcode live in `regs`, `savedSelect` and `pipeline`; a run
// unpacks them once, executes through four 256-entry handler tables (one per instruction mode) and
// packs them back, so a slice that ends anywhere continues exactly there.

#include <cstdint>

namespace KMRD {

struct System;

// The operations other units reach through the coprocessor's table of virtual operations.
class RZPBase {
public:
    virtual ~RZPBase() = default;
    virtual void reset() = 0;
    // Runs instructions until `steps` are spent (at least one) or the program stops.
    virtual void run(int32_t steps) = 0;
    // Chooses the pixel writer and its bit patterns for the current colour and plot option.
    virtual void updatePlotMode() = 0;
    // Chooses the ROM read bank by content.
    virtual void selectRomBank(uint8_t value) = 0;
};

class RZP final : public RZPBase {
public:
    static constexpr uint32_t kRegisterFileBytes = 768;
    static constexpr uint32_t kRomViewBytes = 6u << 20;
    static constexpr uint32_t kRamBytes = 128u << 10;
    static constexpr uint32_t kStateBlockBytes = 797;  // the QuickSave block
    static constexpr uint32_t kStateBlockVersion = 2;
    static constexpr uint32_t kStaleMarker = 0x80000000u;
    static constexpr int32_t kNoSpan = -2;
    static constexpr uint8_t kIrqSource = 0x08;  // the System's IRQ-source bit of a stop
    // The cache memory: regs bytes $100-$2FF, 32 lines of 16 bytes.
    static constexpr uint32_t kCacheFirst = 0x100, kCacheBytes = 0x200, kCacheLineBytes = 16;
    // $303A: the RAM and the ROM granted to the coprocessor.
    static constexpr uint8_t kGrantRam = 0x08, kGrantRom = 0x10, kGrantBoth = kGrantRam | kGrantRom;

    // Status register bits ($3030 low byte, $3031 high byte).
    static constexpr uint16_t kStatusZero = 1u << 1, kStatusCarry = 1u << 2, kStatusSign = 1u << 3,
                              kStatusOverflow = 1u << 4, kStatusRunning = 1u << 5, kStatusInterrupt = 1u << 15;
    // The prefix state word: destination (bits 0-3), source (4-7), mode (8-9), pair pending (12),
    // laid out as the status word keeps mode and pair.
    static constexpr uint32_t kPrefixMode = 0x0300, kPrefixPair = 0x1000;

    // A handler returns the table (mode 0-3) that decodes the next byte, or kEndRun.
    using Handler = uint32_t (RZP::*)(uint32_t opcode);
    static constexpr uint32_t kEndRun = 4;
    using PixelWriter = void (RZP::*)();

    RZP();

    // ---------------------------------------------------------------- fields, in order
    uint8_t* romView;  // the 6 MiB view: the image's first 2 MiB, then the mirrored banks
    uint8_t* ram;      // the cartridge RAM, 128 KiB as the coprocessor sees it
    uint8_t regs[kRegisterFileBytes];  // byte i = address $3000 + i
    uint32_t pipeline;     // the opcode byte fetched ahead; 1 (no operation) after reset and stop
    uint32_t savedSelect;  // destination (bits 0-3) and source (4-7) kept between runs
    uint32_t ramAddress;   // address of the last RAM load or store (store back)
    uint32_t plotFlags;    // plot option bits 0-7, colour bits 16-23, stale marker bit 31
    uint32_t cacheValid;   // bit n: cache line n ($3100 + 16n to + 15) holds the bytes run at the cache base + 16n
    uint32_t placedLines;  // the lines the main CPU marked since the window last moved (saved after cacheValid)
    uint8_t* ramBank;
    uint8_t* ramBanks[4];
    uint8_t* romBanks[128];
    uint8_t* programBank;
    uint8_t romReadBank;   // latched from $3036 at every write of R14
    uint8_t ranThisSlice;  // a main-CPU write ran a slice since the last scanline
    int32_t budget;        // steps per slice
    int32_t attachedBudget;  // the budget the attach set; a start boost stops at 16 times it
    int32_t rowKey;        // layout key of the pixel address tables, -1 when none
    int32_t screenHeight;
    // Byte offsets from `ram`, before the wrap into the RAM: a screen may start up to 255 KiB in.
    uint32_t rowBase[32];
    int32_t columnOffset[32];
    int32_t spanStart;  // pending pixel run, y x 65536 + x
    int32_t spanEnd;    // kNoSpan when none
    uint8_t startBoostEnabled;
    uint8_t startBoostActive;
    int32_t startBoostSaved;
    uint8_t cacheBoostEnabled;
    int32_t cacheBoostCountdown;
    int32_t cacheBoostSaved;
    // Interpreter state, unpacked from `regs` for the length of one run.
    uint32_t prefix;
    uint16_t r[16];   // R15 is the program counter
    // Zero: the low 16 bits are 0; sign: bit 15 or bit 16. Merge and the unpack use bit 16, so that
    // sign can stand beside zero; every other instruction stores a 16-bit value.
    uint32_t result;
    uint8_t carry;
    uint8_t overflow;
    // For the length of a run: the cache base ($303E-$303F, 16-byte aligned) and whether fetches from
    // the program bank fill cache lines (a ROM bank).
    uint16_t cacheStart;
    uint8_t cacheFills;
    PixelWriter pixelWriter;
    uint8_t patternA[4];
    uint8_t patternB[4];
    uint8_t lowNibbleZero;
    // Rebuilds of the pixel address tables since construction, for the benchmarks.
    uint32_t pixelTableBuilds;

    // The console the stop's interrupt goes to; set by the attach.
    static inline System* s_system = nullptr;

    // ---------------------------------------------------------------- virtual operations
    void reset() override;
    void run(int32_t steps) override;
    void updatePlotMode() override;
    void selectRomBank(uint8_t value) override;

    // ---------------------------------------------------------------- host interface
    void buildBankTables();
    // Power-on: the ROM view and the RAM (first time in a load only), the title's budget and flags.
    void attach(System& system, uint16_t title);
    // The end of a load: the view is freed and no pointer into the console is kept.
    void detach();
    // A main-CPU write of $3000-$32FF: stored, then acted on.
    void writeRegister(uint16_t address, uint8_t value);
    // A main-CPU read of $3000-$32FF: the stored byte; $3031 acknowledges the interrupt.
    uint8_t readRegister(uint16_t address);
    // One slice per scanline; skipped once after a slice that a main-CPU write ran.
    void runSlice();
    void runSliceNow();

    // Save states: the QuickSave block (kStateBlockBytes) and the end of a restore of the fields.
    void writeStateBlock(uint8_t* out) const;
    // Applied only to a fitted coprocessor and a block of the known version; otherwise nothing changes.
    void readStateBlock(const uint8_t* in);
    // After the saved fields were written over a reset: masks them into range, re-derives the plot
    // mode and the program and RAM banks.
    void finishRestore();
    // After a load of marks saved under the older rule, which filled lines from RAM banks too and kept
    // no placed lines: with a RAM program bank every mark is dropped, since a filled line may hold RAM
    // bytes that changed after it was filled. The cache memory keeps its bytes but nothing runs them:
    // a start fetches from the RAM, so it waits until the RAM is granted and then runs the RAM's
    // bytes, also where the main CPU had placed the line.
    void dropOlderRamBankMarks();

    // ---------------------------------------------------------------- instruction handlers
    // Control flow and prefixes.
    uint32_t stop(uint32_t opcode);
    uint32_t noOperation(uint32_t opcode);
    uint32_t cacheBase(uint32_t opcode);
    uint32_t branch(uint32_t opcode);
    uint32_t destinationSelect(uint32_t opcode);
    uint32_t pairSelect(uint32_t opcode);
    uint32_t sourceSelect(uint32_t opcode);
    uint32_t modePrefix(uint32_t opcode);
    uint32_t loop(uint32_t opcode);
    uint32_t link(uint32_t opcode);
    uint32_t jump(uint32_t opcode);
    uint32_t loadByteImmediate(uint32_t opcode);
    uint32_t loadWordImmediate(uint32_t opcode);
    uint32_t increment(uint32_t opcode);
    uint32_t decrement(uint32_t opcode);
    // Arithmetic, logic, shifts and multiplies.
    uint32_t shiftRight(uint32_t opcode);
    uint32_t arithmeticShiftRight(uint32_t opcode);
    uint32_t halve(uint32_t opcode);
    uint32_t rotateLeft(uint32_t opcode);
    uint32_t rotateRight(uint32_t opcode);
    uint32_t swapBytes(uint32_t opcode);
    uint32_t invert(uint32_t opcode);
    uint32_t signExtend(uint32_t opcode);
    uint32_t lowByte(uint32_t opcode);
    uint32_t highByte(uint32_t opcode);
    uint32_t merge(uint32_t opcode);
    uint32_t add(uint32_t opcode);
    uint32_t addWithCarry(uint32_t opcode);
    uint32_t addConstant(uint32_t opcode);
    uint32_t addConstantWithCarry(uint32_t opcode);
    uint32_t subtract(uint32_t opcode);
    uint32_t subtractWithBorrow(uint32_t opcode);
    uint32_t subtractConstant(uint32_t opcode);
    uint32_t compare(uint32_t opcode);
    uint32_t andRegister(uint32_t opcode);
    uint32_t andNotRegister(uint32_t opcode);
    uint32_t andConstant(uint32_t opcode);
    uint32_t andNotConstant(uint32_t opcode);
    uint32_t orRegister(uint32_t opcode);
    uint32_t xorRegister(uint32_t opcode);
    uint32_t orConstant(uint32_t opcode);
    uint32_t xorConstant(uint32_t opcode);
    uint32_t multiplySigned(uint32_t opcode);
    uint32_t multiplyUnsigned(uint32_t opcode);
    uint32_t multiplySignedConstant(uint32_t opcode);
    uint32_t multiplyUnsignedConstant(uint32_t opcode);
    uint32_t fractionalMultiply(uint32_t opcode);
    uint32_t longMultiply(uint32_t opcode);
    // Memory and banks.
    uint32_t loadWord(uint32_t opcode);
    uint32_t loadByte(uint32_t opcode);
    uint32_t storeWord(uint32_t opcode);
    uint32_t storeByte(uint32_t opcode);
    uint32_t storeBack(uint32_t opcode);
    uint32_t loadShort(uint32_t opcode);
    uint32_t storeShort(uint32_t opcode);
    uint32_t loadAddress(uint32_t opcode);
    uint32_t storeAddress(uint32_t opcode);
    uint32_t romByte(uint32_t opcode);
    uint32_t romByteHigh(uint32_t opcode);
    uint32_t romByteLow(uint32_t opcode);
    uint32_t romByteSigned(uint32_t opcode);
    uint32_t ramBankSelect(uint32_t opcode);
    uint32_t romBankSelect(uint32_t opcode);
    uint32_t longJump(uint32_t opcode);
    // Colour and pixels.
    uint32_t plot(uint32_t opcode);
    uint32_t readPixel(uint32_t opcode);
    uint32_t colour(uint32_t opcode);
    uint32_t plotOption(uint32_t opcode);
    uint32_t colourFromRom(uint32_t opcode);

    // ---------------------------------------------------------------- pixel writers
    // Each draws the pending span's pixels on its row with the current patterns.
    void plotSpan2bpp();
    void plotSpan4bpp();
    void plotSpan8bpp();
    void plotSpanDither2bpp();
    void plotSpanDither4bpp();
    void plotNothing();

private:
    // The slice body shared by runSlice and runSliceNow (from the running test on).
    void runSliceBody();
    void unpack();
    void pack();
    // The steps of a run without both grants: each waits, unrun, when it would touch ungranted memory.
    void runWithoutGrants(int32_t steps, uint32_t table);
    // Whether the step of `opcode` decoded in `table`, with R15 at `pc`, touches only granted memory.
    bool mayStep(uint32_t table, uint32_t opcode, uint16_t pc) const;
    // Whether a fetch at `address` reads granted memory: a marked line of the window, else the program bank.
    bool mayFetch(uint16_t address) const;
    // Copies cache line `line` from the program bank and marks it valid.
    void fillCacheLine(uint32_t line);
    // The cache base as $303E-$303F hold it, aligned to its line.
    uint16_t windowBase() const { return uint16_t((regs[0x3E] | regs[0x3F] << 8) & 0xFFF0); }
    bool isRamBank(const uint8_t* bank) const { return bank == ramBanks[0] || bank == ramBanks[1]; }
    // cacheStart and cacheFills from the cache base and the program bank.
    void followWindow();
    // After the program bank or the cache base changed from `oldBank` and `oldBase`: the marks named
    // lines of the old window, so a move clears them.
    void windowChanged(const uint8_t* oldBank, uint16_t oldBase);
    // The program bank and the cache base (aligned) set together, as the instructions do.
    void moveWindow(uint8_t* bank, uint16_t base);
    // Speed aids keyed on titles and program addresses.
    void startBoostTest();
    void startBoostEnd();
    void cacheBoostTest();
    void cacheBoostCountdownStep();
    // The polling-loop fields it sets live in the System (waitLoopFlag, waitLoopDescriptor, waitLoopBase).
    void recogniseWaitLoop(System& system);
    // Pixel plotting: the address tables before a slice and the pending span.
    void updatePixelTables();
    void flushSpan();
    template <uint32_t Planes, bool Dithered>
    void drawSpan();
    // The colour rule of the colour instructions, with the new colour byte v.
    uint32_t applyColour(uint32_t v);

public:
    // ---------------------------------------------------------------- helpers of the handlers
    uint16_t source() const { return r[(prefix >> 4) & 15]; }
    // Every register write goes through here: a write of R14 latches the ROM read bank.
    void setRegister(uint32_t n, uint16_t value) {
        r[n] = value;
        if (n == 14) romReadBank = uint8_t(regs[0x36] & 0x7F);
    }
    uint32_t zeroFlag() const { return uint16_t(result) == 0 ? 1u : 0u; }
    uint32_t signFlag() const { return (result >> 15 | result >> 16) & 1u; }
    // The program byte at `address`: from the cache memory for a valid line of the cache window (a
    // line from a ROM bank is filled first), else from the program bank.
    uint8_t fetch(uint16_t address) {
        const uint32_t offset = uint16_t(address - cacheStart);
        if (offset < kCacheBytes) {
            const uint32_t line = offset / kCacheLineBytes;
            if (cacheValid >> line & 1u) return regs[kCacheFirst + offset];
            if (cacheFills) {
                fillCacheLine(line);
                return regs[kCacheFirst + offset];
            }
        }
        return programBank[address];
    }
    // One-byte instructions step R15 after reading their operands and before writing registers,
    // so that a write of R15 (a jump) lands as written.
    void advance() { ++r[15]; }
    // The operand byte at X + 1 (in the pipeline); the pipeline refilled past it.
    uint8_t operandByte() {
        const uint8_t value = uint8_t(pipeline);
        pipeline = fetch(uint16_t(r[15] + 1));
        r[15] = uint16_t(r[15] + 2);
        return value;
    }
    uint16_t operandWord() {
        const uint16_t value = uint16_t(pipeline | fetch(uint16_t(r[15] + 1)) << 8);
        pipeline = fetch(uint16_t(r[15] + 2));
        r[15] = uint16_t(r[15] + 3);
        return value;
    }
    // The end of an instruction that uses the prefix state: cleared, next byte in mode 0.
    uint32_t done() {
        prefix = 0;
        return 0;
    }
    // D = value (zero and sign from it too), then done.
    uint32_t toDestination(uint16_t value) {
        advance();
        setRegister(prefix & 15, value);
        return done();
    }
    uint32_t toDestinationWithResult(uint16_t value) {
        result = value;
        return toDestination(value);
    }
    uint16_t readWord(uint16_t address) const { return uint16_t(ramBank[address] | ramBank[address ^ 1] << 8); }
    void writeWord(uint16_t address, uint16_t value) {
        ramBank[address] = uint8_t(value);
        ramBank[address ^ 1] = uint8_t(value >> 8);
    }
    uint8_t romByteAt14() const { return romBanks[romReadBank][r[14]]; }
};

// The one graphics coprocessor of the process.
inline RZP g_rzp{};

}  // namespace KMRD
