// The process-wide opcode table. Power-on fills all 256 entries; until then every entry is empty.

#include "emulator/cpu/System.h"

namespace KMRD {

CPU65816<System>::Handler CPU65816<System>::s_opcodeDispatch[256] = {};

}  // namespace KMRD
