#pragma once
// One accelerator instruction as the run loops perform it inline after each main-CPU instruction:
// the opcode fetch charged at its page's time, the program address advanced, the handler of the
// width-mode row called. KX1_CPU65816<KX1Core>::step is the same code as an operation.

#include <cstdint>

#include "emulator/accelerator/KX1.h"

namespace KMRD {

// The accelerator's opcode handlers, indexed by width mode x 256 + opcode (KX1OpcodeTable.cpp). Each
// runs one instruction and adds its cost beyond the opcode fetch to the accelerator's cycle counter.
using KX1OpcodeHandler = void (*)(KX1&);
extern const KX1OpcodeHandler g_kx1OpcodeHandlers[1024];

namespace runloop {

// The opcode byte the accelerator fetches at bank:pc through its own page table: its bus read,
// with the page entry already looked up for the charge. The fetch leaves the open-bus latch alone.
inline uint8_t fetchAcceleratorOpcode(KX1& k, uint8_t bank, uint16_t pc, uintptr_t entry) {
    if (isHostEntry(entry)) [[likely]]
        return hostBlock(entry)[pc & 0xFFF];
    if (const uint8_t* p = iramPointer(k, entry, pc, 1)) return *p;
    return KX1_CPU65816<KX1Core>::readSpecial(k, entry, bank, pc);
}

// One accelerator instruction, or nothing while $2200 holds it. Interrupts are never tested here:
// the run loops advance them between main-CPU instructions.
inline void stepAccelerator(KX1& k) {
    if (k.held) return;
    const uint8_t bank = uint8_t(k.pbr);  // the high byte only catches a carry out of bank $FF
    const uint16_t pc = k.pc;
    const uint32_t index = pageIndex(bank, pc);
    k.cycles += k.pages.accessTime[index];
    const uint8_t opcode = fetchAcceleratorOpcode(k, bank, pc, k.pages.read[index]);
    advanceProgramWord(k, 1);
    g_kx1OpcodeHandlers[(k.widthMode & 3u) * 256u + opcode](k);
}

}  // namespace runloop

}  // namespace KMRD
