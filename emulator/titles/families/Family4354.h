#pragma once
// Family 4354 (titles 4354-4358): colour RAM copied as greys into work RAM at one load (with the
// flash compensation armed), one store held until line 230, one work-RAM byte forced, and (4354) a
// value changed when a text pointer history matches.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

inline uint32_t addr4354_greyPalette;  // LDX #
inline uint32_t addr4354_storeWait;    // STA a; 0 for 4355 and 4357, which have no such variant
inline uint32_t addr4354_setByte;      // RTS

// The 256 colours of the raw colour RAM as greys pulled toward a level chosen by colour 17, stored
// directly at work RAM $7F:5000 + 2n; colour RAM itself unchanged. Arms the flash compensation.
void n4354_GreyPaletteCopy(CPU& cpu);
// The 24-bit pointer at work RAM $0017-$0019 appended to the process-wide history of the last three;
// $00F294 with $03CB2F two entries before it sets A's low byte to $AA.
void nTNB_Msg_30114_Program_00(CPU& cpu);
// The history back to three zeros (tests only: a running game never clears it).
void clearTNB_Msg_30114_History();

}  // namespace KMRD::titles
