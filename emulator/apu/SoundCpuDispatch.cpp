// The opcode dispatch tables: entry XX is SoundCPU::opXX. The frame runner's inline step uses the
// first table, System::runSMP the second; both hold the same 256 handlers.
#include "emulator/apu/SoundCPU.h"

namespace KMRD {

// clang-format off
// Entry XX is opXX.
#define SOUND_CPU_OPCODE_HANDLERS \
    &SoundCPU::op00, &SoundCPU::op01, &SoundCPU::op02, &SoundCPU::op03, &SoundCPU::op04, &SoundCPU::op05, &SoundCPU::op06, &SoundCPU::op07, \
    &SoundCPU::op08, &SoundCPU::op09, &SoundCPU::op0A, &SoundCPU::op0B, &SoundCPU::op0C, &SoundCPU::op0D, &SoundCPU::op0E, &SoundCPU::op0F, \
    &SoundCPU::op10, &SoundCPU::op11, &SoundCPU::op12, &SoundCPU::op13, &SoundCPU::op14, &SoundCPU::op15, &SoundCPU::op16, &SoundCPU::op17, \
    &SoundCPU::op18, &SoundCPU::op19, &SoundCPU::op1A, &SoundCPU::op1B, &SoundCPU::op1C, &SoundCPU::op1D, &SoundCPU::op1E, &SoundCPU::op1F, \
    &SoundCPU::op20, &SoundCPU::op21, &SoundCPU::op22, &SoundCPU::op23, &SoundCPU::op24, &SoundCPU::op25, &SoundCPU::op26, &SoundCPU::op27, \
    &SoundCPU::op28, &SoundCPU::op29, &SoundCPU::op2A, &SoundCPU::op2B, &SoundCPU::op2C, &SoundCPU::op2D, &SoundCPU::op2E, &SoundCPU::op2F, \
    &SoundCPU::op30, &SoundCPU::op31, &SoundCPU::op32, &SoundCPU::op33, &SoundCPU::op34, &SoundCPU::op35, &SoundCPU::op36, &SoundCPU::op37, \
    &SoundCPU::op38, &SoundCPU::op39, &SoundCPU::op3A, &SoundCPU::op3B, &SoundCPU::op3C, &SoundCPU::op3D, &SoundCPU::op3E, &SoundCPU::op3F, \
    &SoundCPU::op40, &SoundCPU::op41, &SoundCPU::op42, &SoundCPU::op43, &SoundCPU::op44, &SoundCPU::op45, &SoundCPU::op46, &SoundCPU::op47, \
    &SoundCPU::op48, &SoundCPU::op49, &SoundCPU::op4A, &SoundCPU::op4B, &SoundCPU::op4C, &SoundCPU::op4D, &SoundCPU::op4E, &SoundCPU::op4F, \
    &SoundCPU::op50, &SoundCPU::op51, &SoundCPU::op52, &SoundCPU::op53, &SoundCPU::op54, &SoundCPU::op55, &SoundCPU::op56, &SoundCPU::op57, \
    &SoundCPU::op58, &SoundCPU::op59, &SoundCPU::op5A, &SoundCPU::op5B, &SoundCPU::op5C, &SoundCPU::op5D, &SoundCPU::op5E, &SoundCPU::op5F, \
    &SoundCPU::op60, &SoundCPU::op61, &SoundCPU::op62, &SoundCPU::op63, &SoundCPU::op64, &SoundCPU::op65, &SoundCPU::op66, &SoundCPU::op67, \
    &SoundCPU::op68, &SoundCPU::op69, &SoundCPU::op6A, &SoundCPU::op6B, &SoundCPU::op6C, &SoundCPU::op6D, &SoundCPU::op6E, &SoundCPU::op6F, \
    &SoundCPU::op70, &SoundCPU::op71, &SoundCPU::op72, &SoundCPU::op73, &SoundCPU::op74, &SoundCPU::op75, &SoundCPU::op76, &SoundCPU::op77, \
    &SoundCPU::op78, &SoundCPU::op79, &SoundCPU::op7A, &SoundCPU::op7B, &SoundCPU::op7C, &SoundCPU::op7D, &SoundCPU::op7E, &SoundCPU::op7F, \
    &SoundCPU::op80, &SoundCPU::op81, &SoundCPU::op82, &SoundCPU::op83, &SoundCPU::op84, &SoundCPU::op85, &SoundCPU::op86, &SoundCPU::op87, \
    &SoundCPU::op88, &SoundCPU::op89, &SoundCPU::op8A, &SoundCPU::op8B, &SoundCPU::op8C, &SoundCPU::op8D, &SoundCPU::op8E, &SoundCPU::op8F, \
    &SoundCPU::op90, &SoundCPU::op91, &SoundCPU::op92, &SoundCPU::op93, &SoundCPU::op94, &SoundCPU::op95, &SoundCPU::op96, &SoundCPU::op97, \
    &SoundCPU::op98, &SoundCPU::op99, &SoundCPU::op9A, &SoundCPU::op9B, &SoundCPU::op9C, &SoundCPU::op9D, &SoundCPU::op9E, &SoundCPU::op9F, \
    &SoundCPU::opA0, &SoundCPU::opA1, &SoundCPU::opA2, &SoundCPU::opA3, &SoundCPU::opA4, &SoundCPU::opA5, &SoundCPU::opA6, &SoundCPU::opA7, \
    &SoundCPU::opA8, &SoundCPU::opA9, &SoundCPU::opAA, &SoundCPU::opAB, &SoundCPU::opAC, &SoundCPU::opAD, &SoundCPU::opAE, &SoundCPU::opAF, \
    &SoundCPU::opB0, &SoundCPU::opB1, &SoundCPU::opB2, &SoundCPU::opB3, &SoundCPU::opB4, &SoundCPU::opB5, &SoundCPU::opB6, &SoundCPU::opB7, \
    &SoundCPU::opB8, &SoundCPU::opB9, &SoundCPU::opBA, &SoundCPU::opBB, &SoundCPU::opBC, &SoundCPU::opBD, &SoundCPU::opBE, &SoundCPU::opBF, \
    &SoundCPU::opC0, &SoundCPU::opC1, &SoundCPU::opC2, &SoundCPU::opC3, &SoundCPU::opC4, &SoundCPU::opC5, &SoundCPU::opC6, &SoundCPU::opC7, \
    &SoundCPU::opC8, &SoundCPU::opC9, &SoundCPU::opCA, &SoundCPU::opCB, &SoundCPU::opCC, &SoundCPU::opCD, &SoundCPU::opCE, &SoundCPU::opCF, \
    &SoundCPU::opD0, &SoundCPU::opD1, &SoundCPU::opD2, &SoundCPU::opD3, &SoundCPU::opD4, &SoundCPU::opD5, &SoundCPU::opD6, &SoundCPU::opD7, \
    &SoundCPU::opD8, &SoundCPU::opD9, &SoundCPU::opDA, &SoundCPU::opDB, &SoundCPU::opDC, &SoundCPU::opDD, &SoundCPU::opDE, &SoundCPU::opDF, \
    &SoundCPU::opE0, &SoundCPU::opE1, &SoundCPU::opE2, &SoundCPU::opE3, &SoundCPU::opE4, &SoundCPU::opE5, &SoundCPU::opE6, &SoundCPU::opE7, \
    &SoundCPU::opE8, &SoundCPU::opE9, &SoundCPU::opEA, &SoundCPU::opEB, &SoundCPU::opEC, &SoundCPU::opED, &SoundCPU::opEE, &SoundCPU::opEF, \
    &SoundCPU::opF0, &SoundCPU::opF1, &SoundCPU::opF2, &SoundCPU::opF3, &SoundCPU::opF4, &SoundCPU::opF5, &SoundCPU::opF6, &SoundCPU::opF7, \
    &SoundCPU::opF8, &SoundCPU::opF9, &SoundCPU::opFA, &SoundCPU::opFB, &SoundCPU::opFC, &SoundCPU::opFD, &SoundCPU::opFE, &SoundCPU::opFF,

// Position in SOUND_CPU_OPCODE_HANDLERS is the only thing that maps an opcode byte to its handler,
// so reordering, dropping or inserting one entry shifts every later opcode onto the wrong handler.
// The array has exactly 256 slots. An extra initializer fails to compile, while a missing one
// leaves the last slot a null member pointer that compiles but cannot be called. Handlers read
// their operands starting at pc, as op8F's look at ram[pc] shows, so the caller must step pc past
// the opcode byte before invoking the entry.
const SoundCPU::OpcodeHandler SoundCPU::s_opcodeDispatch[256] = {SOUND_CPU_OPCODE_HANDLERS};
// Built from the same macro, so the two tables cannot drift apart, though each is still a separate
// array with its own address. Nothing in either table charges cycles: each handler adds its own
// kSoundCpuCycleTable count, so a step through either table costs the same, for example 2 cycles
// for entry 0x00 (NOP). Both arrays are const and filled at definition, so to change what an
// opcode does, edit its opXX handler, which then changes it for both callers at once.
const SoundCPU::OpcodeHandler SoundCPU::s_opcodeDispatch2[256] = {SOUND_CPU_OPCODE_HANDLERS};

#undef SOUND_CPU_OPCODE_HANDLERS
// clang-format on

} // namespace KMRD
