#pragma once
// The 256 default handlers as one table, for tests that run whole programs or sweep every opcode
// without the title selection of power-on.

#include "emulator/cpu/System.h"

namespace KMRD::test {

#define KMRD_DEFAULT_HANDLER(op) &CPU::do##op,
inline const CPU::Handler kDefaultHandlers[256] = {KMRD_FOR_EACH_OPCODE(KMRD_DEFAULT_HANDLER)};
#undef KMRD_DEFAULT_HANDLER

inline void installDefaultHandlers() {
    for (int op = 0; op < 256; ++op) CPU::s_opcodeDispatch[op] = kDefaultHandlers[op];
}

}  // namespace KMRD::test
