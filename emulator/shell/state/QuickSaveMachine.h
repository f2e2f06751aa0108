#pragma once
// A QuickSave carries every coprocessor's rows whatever is fitted, so it names its machine only
// through what the fitted set leaves in it: the coprocessor page kinds of the main CPU's memory map
// (row 0x901: command coprocessor, $7F40 coprocessor, the accelerator's I-RAM and RAM window, placed
// only when the map is built) and the graphics coprocessor block's version word (row 0xFE3, zeros
// when it was not fitted). The read's check pass refuses a row that names another machine.

#include <cstdint>

namespace KMRD {
struct System;
}

namespace quicksave {

// False when the payload of row `tag` was written by a machine with another set of coprocessors
// than `system`'s. Rows that name no machine pass. `length` is the row's full payload length.
bool rowFitsMachine(KMRD::System& system, uint16_t tag, const uint8_t* payload, uint32_t length);

} // namespace quicksave
