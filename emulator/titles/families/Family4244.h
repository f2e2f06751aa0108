#pragma once
// Family 4244 (titles 4244 and 4387): the tile graphics of one dialog replaced in video RAM once
// the three runs it is drawn from are exactly the expected ones.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// Game data of ours (emulator/titles/data/): the runs compared, as video RAM holds them (low byte
// first), and the graphics written in their place.
extern const std::array<uint8_t, 256> family4244DialogRun;  // words $3DB0-$3E2F
extern const std::array<uint8_t, 32> family4244FirstRun;    // words $1050-$105F
extern const std::array<uint8_t, 32> family4244SecondRun;   // words $1120-$112F
extern const std::array<uint8_t, 256> pCgx2DB_1;
extern const std::array<uint8_t, 32> pCgx005_1;
extern const std::array<uint8_t, 32> pCgx012_1;

// When the three runs equal their references: the port set as a $2115 write of $80 would, then
// pCgx2DB_1 written at $3DB0, pCgx005_1 at $1050 and pCgx012_1 at $1120 through the ports. The port
// mode stays $80. Always 0: the default PHP follows.
int nTPE_Delete_Yes(CPU& cpu);

}  // namespace KMRD::titles
