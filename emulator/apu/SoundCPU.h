// The sound CPU's side of the audio unit: registers, audio RAM, the four ports and three timers.
// Its operations are declared here; the memory operations used on every access are defined inline
// in AudioUnit.h, because they reach the DSP part of the enclosing AudioUnit.
#pragma once

#include <cstdint>

namespace KMRD {

struct AudioUnit;

// One of the three sound-CPU timers, in ticks of the 64 kHz timer clock.
struct SoundTimer {
    uint32_t base;    // timer-clock value of the last step (or of the enabling)
    uint32_t period;  // ticks per step; 0 while the timer is stopped
    uint32_t target;  // period programmed through $FA-$FC
};

struct SoundCPU {
    using OpcodeHandler = void (SoundCPU::*)();

    // Flags of psw.
    static constexpr uint8_t kFlagC = 0x01;
    static constexpr uint8_t kFlagZ = 0x02;
    static constexpr uint8_t kFlagI = 0x04;
    static constexpr uint8_t kFlagH = 0x08;
    static constexpr uint8_t kFlagB = 0x10;
    static constexpr uint8_t kFlagP = 0x20;
    static constexpr uint8_t kFlagV = 0x40;
    static constexpr uint8_t kFlagN = 0x80;

    static constexpr uint8_t kNoTimer = 3;  // nextTimer when no timer event is planned
    static constexpr uint16_t kBootRomStart = 0xFFC0;

    // Process-wide settings fixed while a title loads.
    static int32_t s_cycleCost;      // time units per sound-CPU cycle (default 4656)
    static uint32_t s_timerRate;     // a timer-clock tick lasts s_timerRate / 256 time units
    static uint32_t s_exactDivide;   // DIV overflow mode, read by the instruction set
    static uint16_t s_titleNumber;   // title number of the loaded image (per-title reset and MOV dp,#imm)

    // Our own 64-byte boot program, overlaid on $FFC0-$FFFF while bootRomEnabled (SoundBootRom.cpp).
    static const uint8_t s_bootRom[64];

    // Both tables hold the same 256 handlers: the frame runner's inline step uses the first,
    // System::runSMP the second.
    static const OpcodeHandler s_opcodeDispatch[256];
    static const OpcodeHandler s_opcodeDispatch2[256];

    uint8_t outPorts[4];      // values written to $F4-$F7, read by the main CPU at $2140-$217F
    SoundTimer timers[3];
    uint8_t reserved20;       // saved with the state, read by nothing
    uint32_t timerClock;      // timer-clock value at the planned timer event
    uint32_t reserved22;      // saved with the state, read by nothing
    int16_t timerLines;       // line boundaries before the planned timer event
    uint32_t timerOffset;     // time of the planned event within its line
    uint8_t nextTimer;        // 0-2, or kNoTimer
    uint8_t bootRomEnabled;
    uint8_t psw;
    int32_t cycles;           // time in 1/256 master cycles, relative to the current line
    uint16_t pc;
    union {
        struct {
            uint8_t a;        // low byte of ya (little-endian host)
            uint8_t y;
        };
        uint16_t ya;
    };
    uint8_t x;
    uint8_t sp;               // the stack is $0100-$01FF
    uint8_t reserved30;       // cleared by reset, saved with the state
    uint8_t stopped;          // set by SLEEP and STOP; nothing reads it
    uint8_t reserved32;       // saved with the state, read by nothing
    uint8_t ram[65536];

    // The AudioUnit this sound CPU is the first member of.
    AudioUnit& unit();

    void reset();

    // Memory map and I/O page (inline fast paths in AudioUnit.h).
    uint8_t read8(uint16_t address);
    uint16_t read16(uint16_t address);
    uint16_t fetch8();
    uint16_t readDirectX();
    uint16_t readDirectY();
    uint16_t readIndirectX();
    uint16_t readIndirectY();
    uint16_t readBitAddress(uint8_t& mask);
    void push16(uint16_t value);
    void writeIO(uint16_t address, uint8_t value);
    uint8_t readIOPage(uint16_t address);               // $F3 and $FD-$FF
    void writeIOPage(uint16_t address, uint8_t value);  // $F1-$FF
    void writeControl(uint8_t value);
    void writeTarget(unsigned timer, uint8_t value);    // $FA-$FC

    // Timers.
    int64_t plannedEventTime() const;     // E: time of the planned event from the start of this line
    uint32_t timerClockAt(int64_t t) const;  // timerClock + t x 256 / s_timerRate
    void syncTimers(int64_t t);
    void advanceTimers();

    // Flag arithmetic shared by the instruction handlers.
    void setCompareFlags(uint32_t a, uint32_t b);
    uint8_t addWithCarry(uint8_t a, uint8_t b);
    uint8_t subtractWithBorrow(uint8_t a, uint8_t b);

    // The 256 instruction handlers (SoundCpuOps*.cpp), indexed by opcode through s_opcodeDispatch.
    void op00(); void op01(); void op02(); void op03(); void op04(); void op05(); void op06(); void op07(); void op08(); void op09(); void op0A(); void op0B(); void op0C(); void op0D(); void op0E(); void op0F();
    void op10(); void op11(); void op12(); void op13(); void op14(); void op15(); void op16(); void op17(); void op18(); void op19(); void op1A(); void op1B(); void op1C(); void op1D(); void op1E(); void op1F();
    void op20(); void op21(); void op22(); void op23(); void op24(); void op25(); void op26(); void op27(); void op28(); void op29(); void op2A(); void op2B(); void op2C(); void op2D(); void op2E(); void op2F();
    void op30(); void op31(); void op32(); void op33(); void op34(); void op35(); void op36(); void op37(); void op38(); void op39(); void op3A(); void op3B(); void op3C(); void op3D(); void op3E(); void op3F();
    void op40(); void op41(); void op42(); void op43(); void op44(); void op45(); void op46(); void op47(); void op48(); void op49(); void op4A(); void op4B(); void op4C(); void op4D(); void op4E(); void op4F();
    void op50(); void op51(); void op52(); void op53(); void op54(); void op55(); void op56(); void op57(); void op58(); void op59(); void op5A(); void op5B(); void op5C(); void op5D(); void op5E(); void op5F();
    void op60(); void op61(); void op62(); void op63(); void op64(); void op65(); void op66(); void op67(); void op68(); void op69(); void op6A(); void op6B(); void op6C(); void op6D(); void op6E(); void op6F();
    void op70(); void op71(); void op72(); void op73(); void op74(); void op75(); void op76(); void op77(); void op78(); void op79(); void op7A(); void op7B(); void op7C(); void op7D(); void op7E(); void op7F();
    void op80(); void op81(); void op82(); void op83(); void op84(); void op85(); void op86(); void op87(); void op88(); void op89(); void op8A(); void op8B(); void op8C(); void op8D(); void op8E(); void op8F();
    void op90(); void op91(); void op92(); void op93(); void op94(); void op95(); void op96(); void op97(); void op98(); void op99(); void op9A(); void op9B(); void op9C(); void op9D(); void op9E(); void op9F();
    void opA0(); void opA1(); void opA2(); void opA3(); void opA4(); void opA5(); void opA6(); void opA7(); void opA8(); void opA9(); void opAA(); void opAB(); void opAC(); void opAD(); void opAE(); void opAF();
    void opB0(); void opB1(); void opB2(); void opB3(); void opB4(); void opB5(); void opB6(); void opB7(); void opB8(); void opB9(); void opBA(); void opBB(); void opBC(); void opBD(); void opBE(); void opBF();
    void opC0(); void opC1(); void opC2(); void opC3(); void opC4(); void opC5(); void opC6(); void opC7(); void opC8(); void opC9(); void opCA(); void opCB(); void opCC(); void opCD(); void opCE(); void opCF();
    void opD0(); void opD1(); void opD2(); void opD3(); void opD4(); void opD5(); void opD6(); void opD7(); void opD8(); void opD9(); void opDA(); void opDB(); void opDC(); void opDD(); void opDE(); void opDF();
    void opE0(); void opE1(); void opE2(); void opE3(); void opE4(); void opE5(); void opE6(); void opE7(); void opE8(); void opE9(); void opEA(); void opEB(); void opEC(); void opED(); void opEE(); void opEF();
    void opF0(); void opF1(); void opF2(); void opF3(); void opF4(); void opF5(); void opF6(); void opF7(); void opF8(); void opF9(); void opFA(); void opFB(); void opFC(); void opFD(); void opFE(); void opFF();
};

static_assert(sizeof(uint16_t) == 2 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "ya overlays a and y in little-endian order");

}  // namespace KMRD
