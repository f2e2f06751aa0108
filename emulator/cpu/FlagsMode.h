#pragma once
// The flag instructions, REP, SEP and XCE, shared by their default handlers (FlagsMode.cpp) and the
// per-title bodies (DefaultBodies.h).

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::flags {

inline void setFlag(CPU& cpu, uint8_t& flag, uint8_t value) {
    flag = value;
    cpu.pStale = 1;
    cpu.cycles += CPU::internalCycle;
}

inline void clearIndexHighBytes(CPU& cpu) {
    cpu.x &= 0xFF;
    cpu.y &= 0xFF;
}

// REP and SEP mostly switch widths: an operand with only the M and X bits touches those two flag
// bytes and leaves P to be packed later. Any other bit goes through a full repack (setP), which
// must give the same flags as the fast path would for the M and X bits.
inline void resetStatusBits(CPU& cpu) {
    const uint8_t op = cpu.fetch8();
    if ((op & 0xCF) == 0) {
        if (op & 0x20) cpu.flagM = 0;
        if (op & 0x10) cpu.flagX = 0;
        cpu.pStale = 1;
    } else {
        cpu.setP(uint8_t(cpu.getP() & ~op));
    }
    cpu.cycles += CPU::internalCycle;
}

inline void setStatusBits(CPU& cpu) {
    const uint8_t op = cpu.fetch8();
    if ((op & 0xCF) == 0) {
        if (op & 0x20) cpu.flagM = 1;
        if (op & 0x10) cpu.flagX = 1;
        cpu.pStale = 1;
    } else {
        cpu.setP(uint8_t(cpu.getP() | op));
    }
    if (cpu.flagX | cpu.flagE) clearIndexHighBytes(cpu);
    cpu.cycles += CPU::internalCycle;
}

inline void exchangeCarryAndEmulation(CPU& cpu) {
    const uint8_t carry = cpu.flagC;
    cpu.flagC = cpu.flagE;
    cpu.flagE = carry;
    cpu.pStale = 1;
    const bool accelerator = System::s_load.acceleratorFitted != 0;
    if (accelerator) cpu.updateWidthMode();
    if (!cpu.flagE) {
        if (cpu.flagX) clearIndexHighBytes(cpu);
    } else {
        // Emulation mode never uses the index high bytes, and the indexed modes add the whole
        // register: they must read zero from here on.
        cpu.flagX = 1;
        cpu.flagM = 1;
        clearIndexHighBytes(cpu);
        cpu.s = uint16_t(0x0100 | (cpu.s & 0xFF));
        if (accelerator) {
            cpu.accumulator16 = 0;
            cpu.widthMode = 2;
        }
    }
    cpu.cycles += CPU::internalCycle;
}

}  // namespace KMRD::flags
