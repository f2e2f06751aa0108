#pragma once
// A QuickSave carries every coprocessor's rows whatever is fitted, so it names its machine only
// through what the fitted set leaves in it: the coprocessor page kinds of the main CPU's memory map
// (rows 0x901 and 0x902: command coprocessor, $7F40 coprocessor, the accelerator's I-RAM and RAM
// window, the graphics coprocessor's RAM banks, placed only when the map is built) and the graphics
// coprocessor block's version word (row 0xFE3, zeros when it was not fitted). The read's check pass
// refuses a row that names another machine, and a stream without those three rows (or with one of
// another length) when the machine has a coprocessor fitted or the stream names one: every QuickSave
// this program writes holds them.

#include <cstdint>

namespace KMRD {
struct System;
}

namespace quicksave {

// False when the payload of row `tag` was written by a machine with another set of coprocessors
// than `system`'s. Rows that name no machine pass. `length` is the row's full payload length.
bool rowFitsMachine(KMRD::System& system, uint16_t tag, const uint8_t* payload, uint32_t length);

// What a stream's check pass saw of the three rows that name the machine.
struct MachineRows {
    unsigned present = 0;            // one bit per row, set when it came at its full length
    bool namesCoprocessor = false;  // a map row with a coprocessor page kind, or a fitted graphics block
};

// Notes row `tag` when it is one of the three (payload of the row's full length).
void noteMachineRow(MachineRows& rows, uint16_t tag, const uint8_t* payload, uint32_t length);
// False when the machine has a coprocessor fitted or the stream names one, and a row is missing.
bool machineRowsComplete(const MachineRows& rows);

} // namespace quicksave
