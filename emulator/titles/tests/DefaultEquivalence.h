#pragma once
// The check that a per-title variant is its opcode's default handler whenever its per-title
// conditions are false. Two twin consoles of the title are put into the same random state (registers,
// flags, the program word in work RAM, work RAM and cartridge RAM); one runs the variant, the other the
// default handler (defaultBody), and every field a handler can change is compared: registers, flags,
// the packed-P cache, cycles, the open-bus byte, work and cartridge RAM, the I/O write shadow, VRAM,
// CGRAM and OAM.

#include <cstdint>
#include <functional>
#include <string>

#include "emulator/cpu/System.h"
#include "emulator/cpu/TitleTable.h"

namespace KMRD::testing {

// Makes a random state one where every per-title condition of the variant is false (it may change
// registers or memory) or returns false to skip it. It runs on each twin and must decide from the
// state alone.
using StateFilter = std::function<bool(System&)>;

// The first field in which `handler` and the default handler of `opcode` leave the twins apart, over
// `states` random states of `title` (a fixed seed, so a failure repeats); empty when none differs.
std::string differenceFromDefault(CpuHandler handler, uint8_t opcode, uint16_t title, const StateFilter& filter,
                                  int states = 1000);

// Fails the running test, naming the first difference, unless the registered variant of (title,
// opcode) acts as its default handler in every state the filter lets through.
void expectDefaultEquivalent(uint16_t title, uint8_t opcode, const StateFilter& filter = {});

}  // namespace KMRD::testing
