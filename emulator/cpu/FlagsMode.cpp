// Flag instructions, REP/SEP, XCE, and the idling instructions NOP, WDM, WAI and STP.

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

using Cpu = CPU65816<System>;

inline void setFlag(Cpu& cpu, uint8_t& flag, uint8_t value) {
    flag = value;
    cpu.pStale = 1;
    cpu.cycles += Cpu::internalCycle;
}

inline void clearIndexHighBytes(Cpu& cpu) {
    cpu.x &= 0xFF;
    cpu.y &= 0xFF;
}

}  // namespace

void CPU65816<System>::do18() { setFlag(*this, flagC, 0); }  // CLC
void CPU65816<System>::do38() { setFlag(*this, flagC, 1); }  // SEC
void CPU65816<System>::do58() { setFlag(*this, flagI, 0); }  // CLI
void CPU65816<System>::do78() { setFlag(*this, flagI, 1); }  // SEI
void CPU65816<System>::doD8() { setFlag(*this, flagD, 0); }  // CLD
void CPU65816<System>::doF8() { setFlag(*this, flagD, 1); }  // SED
void CPU65816<System>::doB8() { setFlag(*this, flagV, 0); }  // clear overflow

// REP and SEP mostly switch widths: an operand with only the M and X bits touches those two flag
// bytes and leaves P to be packed later. Any other bit goes through a full repack (setP), which
// must give the same flags as the fast path would for the M and X bits.
void CPU65816<System>::doC2() {  // REP
    const uint8_t op = fetch8();
    if ((op & 0xCF) == 0) {
        if (op & 0x20) flagM = 0;
        if (op & 0x10) flagX = 0;
        pStale = 1;
    } else {
        setP(uint8_t(getP() & ~op));
    }
    cycles += internalCycle;
}

void CPU65816<System>::doE2() {  // SEP
    const uint8_t op = fetch8();
    if ((op & 0xCF) == 0) {
        if (op & 0x20) flagM = 1;
        if (op & 0x10) flagX = 1;
        pStale = 1;
    } else {
        setP(uint8_t(getP() | op));
    }
    if (flagX | flagE) clearIndexHighBytes(*this);
    cycles += internalCycle;
}

void CPU65816<System>::doFB() {  // XCE
    const uint8_t carry = flagC;
    flagC = flagE;
    flagE = carry;
    pStale = 1;
    const bool accelerator = System::s_load.acceleratorFitted != 0;
    if (accelerator) updateWidthMode();
    if (!flagE) {
        if (flagX) clearIndexHighBytes(*this);
    } else {
        // Emulation mode never uses the index high bytes, and the indexed modes add the whole
        // register: they must read zero from here on.
        flagX = 1;
        flagM = 1;
        clearIndexHighBytes(*this);
        s = uint16_t(0x0100 | (s & 0xFF));
        if (accelerator) {
            accumulator16 = 0;
            widthMode = 2;
        }
    }
    cycles += internalCycle;
}

void CPU65816<System>::doEA() { cycles += internalCycle; }  // NOP

void CPU65816<System>::do42() { cycles += internalCycle; }  // WDM: the byte after it runs as an opcode

// WAI and STP stay on their own opcode: every later step fetches it again and pays only that
// fetch. The interrupt tick releases a WAI by clearing the flag and stepping past it.
void CPU65816<System>::doCB() {  // WAI
    system().waitHalted = 1;
    programCounter -= 1;
}

void CPU65816<System>::doDB() {  // STP
    programCounter -= 1;
}

}  // namespace KMRD
