#pragma once
// The titles' own step functions: the default step with work added before each instruction (for
// title 4343 also after it). They come in four kinds, one file each: the hold-off countdown (with
// 4343's stack window), the sound-wait stall of 4363-4365, the mode flags of 4271-4275 and the flash
// state of 4196. Each file defines its steps and the registry rows that name them.
//
// Every step does nothing while the CPU is halted; otherwise it fetches and dispatches exactly as the
// default step does (fetchAndDispatch), or, stalled, fetches without running.

#include <cstdint>
#include <span>

#include "emulator/cpu/Step.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

std::span<const TitleStepRow> holdOffStepRows();
std::span<const TitleStepRow> soundWaitStepRows();
std::span<const TitleStepRow> modeFlagStepRows();
std::span<const TitleStepRow> flashStepRows();

// Title 4196's step writes a colour word into the ROM image; an image too short for it is reported
// once per load, and this makes the report due again (called by every load of the title).
void rearmColourWordNotice(uint16_t title);

namespace steps {

// The 24-bit address of the instruction about to run. Stepping adds to the whole program word, so
// the bits above the bank are dropped.
[[gnu::always_inline]] inline uint32_t nextInstruction(const CPU& cpu) { return cpu.programCounter & 0xFFFFFF; }

// One instruction of the interrupt hold-off passes. A restored value of 0 or below is left as it is.
[[gnu::always_inline]] inline void countHoldOff(System& sys) {
    if (sys.interruptHoldOff > 0) --sys.interruptHoldOff;
}

}  // namespace steps

}  // namespace KMRD::titles
