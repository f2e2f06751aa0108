// Flag instructions, REP/SEP, XCE, and the idling instructions NOP, WDM, WAI and STP. CLC, SEC, SEI,
// CLD, REP, SEP and XCE are their default bodies (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

void CPU65816<System>::do18() { defaultBody<0x18>(*this); }  // CLC
void CPU65816<System>::do38() { defaultBody<0x38>(*this); }  // SEC
void CPU65816<System>::do58() { flags::setFlag(*this, flagI, 0); }  // CLI
void CPU65816<System>::do78() { defaultBody<0x78>(*this); }  // SEI
void CPU65816<System>::doD8() { defaultBody<0xD8>(*this); }  // CLD
void CPU65816<System>::doF8() { flags::setFlag(*this, flagD, 1); }  // SED
void CPU65816<System>::doB8() { flags::setFlag(*this, flagV, 0); }  // clear overflow

void CPU65816<System>::doC2() { defaultBody<0xC2>(*this); }  // REP
void CPU65816<System>::doE2() { defaultBody<0xE2>(*this); }  // SEP
void CPU65816<System>::doFB() { defaultBody<0xFB>(*this); }  // XCE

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
