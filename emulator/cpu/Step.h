#pragma once
// The fetch and dispatch of one instruction: the whole default step but its halt test, shared with the
// per-title step functions so that they fetch exactly as the default does.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD {

// The opcode on a page kind other than host memory, with its side effects (an opcode read of
// $4214-$4217 sets the hold-off). Kept out of line so the host-page path needs no stack frame.
[[gnu::noinline]] void dispatchFromSpecialPage(CPU& cpu, uintptr_t entry, uint32_t pc);

// Fetches the opcode at PBR:PC through the page table (its access time charged, never latched),
// advances the program word by one and runs the opcode's dispatch entry.
[[gnu::always_inline]] inline void fetchAndDispatch(CPU& cpu) {
    System& sys = cpu.system();
    const uint32_t pc = cpu.programCounter;
    const uint32_t index = pageIndex(pc);
    cpu.cycles += sys.pages.accessTime[index];
    const uintptr_t entry = sys.pages.read[index];
    if (!isHostEntry(entry)) [[unlikely]] {
        dispatchFromSpecialPage(cpu, entry, pc);
        return;
    }
    cpu.programCounter = pc + 1;
    runHandler(cpu, CPU::s_opcodeDispatch[hostBlock(entry)[pc & 0xFFF]]);
}

}  // namespace KMRD
