// The QuickSave descriptor rows: tag, element kind, element bytes in the stream (0: variable), inner
// count and outer count, in ascending tag order. Where each row's data lives comes from the field
// tables of the units (QuickSaveFields.h).
#include "emulator/shell/state/QuickSaveRows.h"

namespace quicksave {

const QuickSaveRow kQuickSaveRows[kQuickSaveRowCount] = {
    {0x100, 0, 1, 8192, 1},  // $7F40 coprocessor data and program-cache memory (8 KiB)
    {0x101, 28, 4, 1, 1},
    {0x102, 0, 1, 1, 1},
    {0x103, 0, 4, 1, 1},
    {0x104, 0, 4, 1, 1},
    {0x105, 0, 4, 1, 1},
    {0x106, 0, 1, 1, 1},
    {0x107, 0, 4, 1, 1},
    {0x108, 0, 4, 1, 1},
    {0x109, 0, 2, 1, 1},
    {0x10A, 0, 4, 1, 1},
    {0x10B, 0, 4, 1, 1},
    {0x10C, 0, 1, 1, 1},
    {0x10D, 43, 4, 1, 1},
    {0x10E, 0, 1, 1, 1},
    {0x10F, 0, 1, 1, 1},
    {0x110, 0, 2, 2, 1},
    {0x111, 0, 4, 1, 1},
    {0x112, 0, 1, 1, 1},
    {0x113, 0, 1, 1, 1},
    {0x114, 0, 2, 8, 1},
    {0x115, 0, 1, 8, 1},
    {0x116, 0, 4, 1, 1},
    {0x117, 0, 4, 1, 1},
    {0x118, 0, 1, 1, 1},
    {0x119, 0, 2, 1, 1},
    {0x11A, 0, 4, 1, 1},
    {0x11B, 0, 4, 1, 1},
    {0x11C, 0, 4, 1, 1},
    {0x11D, 0, 4, 1, 1},
    {0x11E, 0, 4, 1, 1},
    {0x11F, 0, 4, 1, 1},
    {0x120, 0, 4, 1, 1},
    {0x121, 0, 4, 1, 1},
    {0x122, 0, 4, 1, 1},
    {0x123, 0, 4, 1, 1},
    {0x124, 0, 4, 1, 1},
    {0x125, 0, 4, 1, 1},
    {0x126, 0, 4, 1, 1},
    {0x127, 0, 4, 1, 1},
    {0x128, 0, 4, 1, 1},
    {0x129, 0, 4, 1, 1},
    {0x12A, 0, 4, 1, 1},
    {0x12B, 0, 4, 1, 1},
    {0x12C, 0, 4, 1, 1},
    {0x130, 0, 1, 1, 1},  // accelerator program bank
    {0x131, 0, 2, 1, 1},  // accelerator program counter
    {0x132, 0, 2, 1, 1},
    {0x133, 0, 2, 1, 1},
    {0x134, 0, 2, 1, 1},
    {0x135, 0, 1, 1, 1},
    {0x136, 0, 2, 1, 1},
    {0x137, 0, 2, 1, 1},
    {0x138, 0, 1, 1, 1},
    {0x139, 0, 1, 1, 1},
    {0x13A, 0, 2, 1, 1},
    {0x13B, 0, 4, 1, 1},
    {0x13C, 0, 4, 1, 1},
    {0x140, 0, 1, 1, 1},
    {0x141, 0, 1, 1, 1},
    {0x142, 0, 1, 1, 1},
    {0x143, 0, 1, 1, 1},
    {0x144, 0, 1, 1, 1},
    {0x145, 0, 1, 1, 1},
    {0x146, 0, 1, 1, 1},
    {0x147, 0, 1, 1, 1},
    {0x148, 0, 1, 1, 1},
    {0x149, 0, 1, 1, 1},
    {0x14A, 0, 1, 1, 1},
    {0x14B, 0, 1, 1, 1},
    {0x14C, 0, 1, 1, 1},
    {0x14D, 0, 1, 1, 1},
    {0x150, 0, 1, 1, 1},  // accelerator open-bus value
    {0x151, 0, 4, 1, 1},  // accelerator cycle counter
    {0x152, 0, 1, 1, 1},  // accelerator state byte
    {0x153, 0, 1, 1, 1},
    {0x154, 0, 1, 1, 1},
    {0x155, 0, 1, 1, 1},
    {0x158, 0, 1, 1, 1},
    {0x159, 0, 4, 1, 1},
    {0x15A, 0, 4, 1, 1},
    {0x160, 5, 4, 4096, 1},  // accelerator memory map: read page table (4,096 page slots)
    {0x161, 5, 4, 4096, 1},  // accelerator memory map: write page table (4,096 page slots)
    {0x162, 0, 2, 4096, 1},  // accelerator memory map: access time per page (4,096 x u16)
    {0x163, 0, 1, 1, 1},  // accelerator memory map flag byte
    {0x170, 0, 1, 1, 1},
    {0x171, 0, 2, 1, 1},
    {0x172, 0, 2, 1, 1},
    {0x173, 0, 2, 1, 1},
    {0x174, 0, 2, 1, 1},
    {0x175, 0, 2, 1, 1},
    {0x180, 0, 1, 1, 1},  // halt byte (WAI/STP)
    {0x181, 0, 2, 1, 1},  // interrupt vector address: reset
    {0x182, 0, 2, 1, 1},  // interrupt vector address: native NMI
    {0x183, 0, 2, 1, 1},  // interrupt vector address: native IRQ
    {0x184, 0, 2, 1, 1},  // interrupt vector address: emulation NMI
    {0x185, 0, 2, 1, 1},  // interrupt vector address: emulation IRQ
    {0x190, 0, 1, 1, 1},  // accumulator width byte
    {0x191, 0, 1, 1, 1},  // index width byte
    {0x192, 0, 1, 1, 1},  // third width byte
    {0x200, 6, 2048, 1, 1},  // accelerator internal RAM (2 KiB, through its pointer)
    {0x210, 0, 4, 1, 1},
    {0x211, 0, 4, 1, 1},
    {0x212, 0, 1, 1, 1},
    {0x220, 9, 4, 1, 1},  // accelerator BW-RAM pointer (cartridge RAM buffer)
    {0x221, 9, 4, 1, 1},  // accelerator BW-RAM window pointer (cartridge RAM buffer)
    {0x300, 0, 2, 1, 1},
    {0x301, 0, 2, 1, 1},
    {0x302, 0, 2, 1, 1},
    {0x303, 0, 2, 1, 1},
    {0x304, 0, 2, 1, 1},
    {0x310, 0, 1, 1, 1},
    {0x311, 0, 1, 1, 1},
    {0x312, 0, 1, 1, 1},
    {0x313, 0, 1, 1, 1},
    {0x320, 0, 1, 1, 1},
    {0x321, 0, 1, 1, 1},
    {0x322, 0, 1, 1, 1},
    {0x323, 0, 1, 1, 1},
    {0x324, 0, 1, 1, 1},
    {0x325, 0, 1, 1, 1},
    {0x330, 0, 1, 1, 1},
    {0x331, 0, 2, 1, 1},
    {0x332, 0, 2, 1, 1},
    {0x340, 0, 1, 1, 1},
    {0x341, 0, 1, 1, 1},
    {0x342, 0, 1, 1, 1},
    {0x343, 0, 2, 1, 1},
    {0x344, 0, 1, 1, 1},
    {0x345, 0, 2, 1, 1},
    {0x346, 0, 2, 1, 1},
    {0x347, 0, 1, 1, 1},
    {0x350, 0, 1, 1, 1},
    {0x351, 0, 2, 1, 1},
    {0x352, 0, 2, 1, 1},
    {0x353, 0, 8, 1, 1},
    {0x354, 0, 1, 1, 1},
    {0x360, 0, 1, 1, 1},
    {0x361, 0, 1, 1, 1},
    {0x362, 0, 2, 1, 1},
    {0x363, 0, 2, 1, 1},
    {0x3F0, 0, 1, 1, 1},
    {0x3F1, 0, 2, 1, 1},
    {0x3F2, 0, 2, 1, 1},
    {0x3F3, 0, 2, 128, 1},
    {0x400, 0, 1, 1, 1},  // main CPU program bank
    {0x401, 0, 2, 1, 1},  // main CPU program counter (16 bits)
    {0x402, 0, 1, 1, 1},
    {0x403, 0, 1, 1, 1},  // main CPU open-bus value
    {0x404, 0, 1, 1, 1},  // main CPU state byte
    {0x405, 0, 2, 1, 1},  // register X
    {0x406, 0, 2, 1, 1},  // register Y
    {0x407, 0, 2, 1, 1},  // direct page D
    {0x408, 0, 1, 1, 1},  // data bank
    {0x409, 0, 2, 1, 1},  // stack pointer S
    {0x40A, 0, 2, 1, 1},  // accumulator A
    {0x410, 0, 1, 1, 1},  // main CPU state byte
    {0x411, 0, 2, 1, 1},  // main CPU state word
    {0x412, 0, 1, 1, 1},
    {0x413, 0, 1, 1, 1},
    {0x414, 0, 1, 1, 1},
    {0x415, 0, 1, 1, 1},
    {0x416, 0, 1, 1, 1},
    {0x417, 0, 1, 1, 1},
    {0x418, 0, 1, 1, 1},
    {0x419, 0, 1, 1, 1},
    {0x421, 0, 1, 1, 1},  // flag D
    {0x422, 0, 1, 1, 1},  // flag Z
    {0x423, 0, 1, 1, 1},  // flag N
    {0x424, 0, 1, 1, 1},  // flag C
    {0x425, 0, 1, 1, 1},  // flag M
    {0x426, 0, 1, 1, 1},  // flag X
    {0x427, 0, 1, 1, 1},  // flag V
    {0x428, 0, 1, 1, 1},  // flag I
    {0x429, 0, 1, 1, 1},  // emulation flag E
    {0x42A, 0, 1, 1, 1},  // packed P cache, low
    {0x42B, 0, 1, 1, 1},  // packed P cache, high
    {0x42C, 0, 1, 1, 1},
    {0x42D, 0, 1, 1, 1},
    {0x42E, 0, 4, 1, 1},
    {0x42F, 0, 4, 1, 1},
    {0x431, 0, 4, 1, 1},
    {0x432, 0, 4, 1, 1},
    {0x433, 0, 4, 1, 1},
    {0x434, 0, 4, 1, 1},
    {0x435, 0, 4, 1, 1},
    {0x436, 0, 4, 1, 1},
    {0x437, 0, 4, 1, 1},
    {0x438, 0, 4, 1, 1},
    {0x439, 0, 4, 1, 1},
    {0x43A, 0, 4, 1, 1},
    {0x43B, 0, 4, 1, 1},
    {0x43C, 0, 4, 1, 1},
    {0x43D, 0, 4, 1, 1},
    {0x43E, 0, 4, 1, 1},
    {0x43F, 0, 2, 1, 1},
    {0x440, 0, 4, 1, 1},
    {0x442, 0, 4, 1, 1},
    {0x443, 0, 4, 1, 1},
    {0x444, 0, 4, 1, 1},
    {0x445, 0, 4, 1, 1},
    {0x446, 0, 2, 1, 1},
    {0x447, 0, 4, 1, 1},
    {0x448, 0, 4, 1, 1},
    {0x449, 0, 4, 1, 1},
    {0x44A, 0, 4, 1, 1},
    {0x44B, 0, 4, 1, 1},
    {0x44C, 0, 4, 1, 1},
    {0x44D, 0, 4, 1, 1},
    {0x44E, 0, 4, 1, 1},
    {0x44F, 0, 4, 1, 1},
    {0x450, 0, 4, 1, 1},
    {0x451, 0, 4, 1, 1},
    {0x452, 0, 4, 1, 1},
    {0x453, 0, 4, 1, 1},
    {0x454, 0, 4, 1, 1},
    {0x455, 0, 4, 1, 1},
    {0x456, 0, 4, 1, 1},
    {0x457, 0, 4, 1, 1},
    {0x458, 0, 2, 1, 1},
    {0x459, 0, 2, 1, 1},
    {0x45A, 0, 4, 1, 1},
    {0x45B, 0, 4, 1, 1},
    {0x45C, 0, 4, 1, 1},
    {0x45D, 0, 4, 1, 1},
    {0x45E, 0, 4, 1, 1},
    {0x45F, 0, 4, 1, 1},
    {0x460, 0, 4, 1, 1},
    {0x461, 0, 4, 1, 1},
    {0x462, 0, 4, 1, 1},
    {0x463, 0, 4, 1, 1},
    {0x464, 0, 4, 1, 1},
    {0x465, 0, 4, 1, 1},
    {0x481, 0, 1, 1, 1},
    {0x482, 0, 2, 1, 1},  // current vertical line (line counter)
    {0x483, 0, 1, 1, 1},
    {0x484, 0, 1, 1, 1},
    {0x485, 0, 1, 1, 1},
    {0x486, 0, 1, 1, 1},  // HDMA enable ($420C value)
    {0x487, 0, 1, 1, 1},  // HDMA channels active in the current frame
    {0x488, 0, 1, 1, 1},  // $4201 I/O port value
    {0x489, 0, 1, 1, 1},  // NMI enable
    {0x48A, 0, 1, 1, 1},  // vertical IRQ enable
    {0x48B, 0, 1, 1, 1},  // horizontal IRQ enable
    {0x48C, 0, 1, 1, 1},  // automatic pad-read enable
    {0x48D, 0, 2, 1, 1},  // dividend ($4204, $4205)
    {0x48E, 0, 1, 1, 1},  // divisor ($4206)
    {0x48F, 0, 2, 1, 1},  // quotient
    {0x490, 0, 1, 1, 1},  // multiplicand ($4202)
    {0x491, 0, 1, 1, 1},  // multiplier ($4203)
    {0x492, 0, 2, 1, 1},  // product or remainder
    {0x493, 0, 2, 1, 1},  // horizontal timer value ($4207, $4208)
    {0x494, 0, 2, 1, 1},  // vertical timer value ($4209, $420A)
    {0x495, 0, 4, 1, 1},  // horizontal-timer IRQ position in CPU cycles within the line
    {0x496, 0, 1, 1, 1},  // NMI flag (bit 7 of $4210)
    {0x497, 0, 4, 1, 1},  // vertical-timer IRQ line
    {0x4B0, 0, 4, 1, 1},  // main CPU cycle counter
    {0x4B1, 0, 4, 1, 1},  // main CPU cycle counter at the last event check
    {0x4B2, 0, 1, 1, 1},  // pad register shadow: $4016 latch
    {0x4B3, 0, 1, 1, 1},  // pad register shadow: $4200
    {0x4B4, 0, 1, 1, 1},  // pad register shadow: $4201
    {0x4C0, 0, 4, 5, 1},  // line event machine: event codes of its 5 slots
    {0x4C1, 0, 4, 5, 1},  // line event machine: values of its 5 slots
    {0x4C2, 0, 2, 1, 1},  // line event machine: slot index
    {0x4C3, 0, 2, 1, 1},  // line event machine: state (0-4)
    {0x4C4, 0, 4, 1, 1},  // next event cycle
    {0x4D0, 0, 1, 1, 1},  // CPU I/O state byte
    {0x501, 0, 1, 1, 1},
    {0x502, 0, 4, 1, 1},
    {0x503, 0, 4, 1, 1},
    {0x541, 0, 2, 1, 1},
    {0x542, 0, 2, 1, 1},
    {0x543, 0, 1, 1, 1},
    {0x544, 0, 1, 1, 1},
    {0x545, 0, 1, 1, 1},
    {0x5C1, 0, 1, 1, 1},
    {0x5C2, 0, 1, 1, 1},
    {0x5C3, 0, 1, 1, 1},
    {0x5C4, 0, 1, 1, 1},
    {0x5C5, 0, 1, 1, 1},
    {0x5C6, 0, 1, 1, 1},
    {0x5C7, 0, 4, 1, 1},
    {0x5C8, 0, 4, 1, 1},
    {0x5C9, 0, 1, 5, 1},
    {0x5CA, 0, 1, 3, 1},
    {0x5CC, 0, 1, 33, 1},
    {0x601, 0, 1, 8, 1},  // per channel: A-bus bank ($43x4)
    {0x602, 0, 2, 8, 1},  // per channel: A-bus address ($43x2, $43x3)
    {0x603, 0, 1, 8, 1},  // per channel: indirect-address bank ($43x7)
    {0x604, 0, 2, 8, 1},  // per channel: byte count or indirect address ($43x5, $43x6)
    {0x605, 0, 2, 8, 1},  // per channel: HDMA table address ($43x8, $43x9)
    {0x606, 0, 4, 8, 1},  // per channel: A-bus address step, +1, -1 or 0 (from bits 3-4 of $43x0)
    {0x607, 0, 2, 8, 1},  // channel field, one element per channel
    {0x608, 0, 1, 8, 1},  // per channel: B-bus address ($43x1)
    {0x609, 0, 2, 8, 1},  // per channel: second copy of the byte count ($43x5, $43x6)
    {0x60A, 0, 1, 8, 1},  // per channel: direction (bit 7 of $43x0: 0x80 or 0)
    {0x60B, 0, 1, 8, 1},  // per channel: transfer pattern (bits 0-2 of $43x0)
    {0x60C, 0, 1, 8, 1},  // per channel: $43x0 value as written
    {0x60D, 20, 4, 8, 1},  // per channel: host pointer of the HDMA table position (cleared by writes to $43x4-$43x9 while the channel's first word is non-zero)
    {0x60F, 0, 1, 8, 1},  // per channel: indirect flag (bit 6 of $43x0: 0x40 or 0)
    {0x611, 0, 1, 8, 1},  // per channel: repeat flag (bit 7 of $43xA: 0x80 or 0)
    {0x612, 0, 1, 8, 1},  // per channel: line counter (bits 0-6 of $43xA)
    {0x613, 0, 1, 8, 1},  // channel field, one element per channel
    {0x614, 27, 4, 8, 1},  // channel field, one element per channel
    {0x615, 0, 4, 8, 1},  // channel field, one element per channel
    {0x640, 0, 1, 1, 1},  // no-charge byte
    {0x701, 6, 0, 1, 1},  // cartridge RAM contents (length = cartridge RAM size)
    {0x710, 0, 4, 1, 1},  // cartridge RAM address mask
    {0x711, 0, 4, 1, 1},  // cartridge RAM size
    {0x712, 0, 1, 1, 1},  // cartridge-RAM write tracker: written byte
    {0x713, 0, 4, 1, 1},  // write tracker word
    {0x801, 0, 1, 131072, 1},  // work RAM (128 KiB)
    {0x802, 0, 4, 1, 1},  // work RAM size
    {0x810, 0, 1, 1, 1},  // write tracker byte
    {0x811, 0, 2, 1, 1},  // write tracker half-word
    {0x901, 5, 4, 4096, 1},  // main memory map: read page table (4,096 page slots)
    {0x902, 5, 4, 4096, 1},  // main memory map: write page table (4,096 page slots)
    {0x903, 0, 2, 4096, 1},  // main memory map: access time per page (4,096 x u16)
    {0x904, 0, 1, 1, 1},  // main memory map flag byte
    {0xA01, 0, 1, 1, 1},
    {0xA02, 0, 1, 1, 1},
    {0xA03, 0, 2, 1, 1},  // visible line count (224, or 239 with overscan)
    {0xA10, 0, 1, 6, 1},
    {0xA11, 0, 4, 6, 1},
    {0xA20, 0, 1, 1, 1},  // forced-blank flag (bit 7 of $2100)
    {0xA21, 0, 4, 1, 1},
    {0xA22, 0, 1, 1, 1},  // brightness (bits 0-3 of $2100)
    {0xA30, 0, 2, 1, 1},  // beam line: the last visible line reached in the current frame
    {0xA31, 0, 2, 1, 1},  // next line to draw (lines of the current frame already drawn)
    {0xA32, 0, 1, 1, 1},  // first line of the current line run
    {0xA50, 40, 4, 1, 1},  // frame write pointer
    {0xA52, 40, 4, 1, 1},  // second frame write pointer
    {0xA54, 0, 4, 1, 1},
    {0xA60, 0, 1, 1, 1},
    {0xA61, 0, 1, 1, 1},
    {0xA62, 0, 1, 1, 1},
    {0xA63, 0, 1, 1, 1},  // render state (1 or 2)
    {0xA64, 0, 1, 1, 1},
    {0xA65, 0, 1, 1, 1},
    {0xA66, 0, 1, 1, 1},
    {0xA71, 0, 2, 1, 1},
    {0xA72, 0, 2, 1, 1},
    {0xA73, 0, 2, 1, 1},
    {0xA74, 0, 2, 1, 1},
    {0xA75, 0, 2, 1, 1},
    {0xA76, 0, 2, 1, 1},
    {0xA77, 0, 4, 1, 1},
    {0xA78, 0, 1, 1, 1},
    {0xA79, 0, 1, 1, 1},
    {0xA7A, 0, 1, 1, 1},
    {0xA7B, 0, 1, 1, 1},
    {0xA7C, 0, 2, 1, 1},
    {0xA7D, 0, 2, 1, 1},
    {0xA80, 0, 2, 1, 1},
    {0xA81, 0, 2, 257, 1},  // colour memory, raw (257 entries; entry 256 is the fixed colour)
    {0xA82, 0, 2, 257, 1},  // colour memory with bit 15 cleared (257 entries)
    {0xA83, 0, 2, 257, 1},  // colour memory with bit 15 set (257 entries)
    {0xA84, 0, 2, 1, 1},
    {0xA85, 0, 2, 1, 1},
    {0xA90, 0, 4, 1, 1},
    {0xA91, 0, 4, 1, 1},
    {0xA92, 0, 2, 1, 1},
    {0xA93, 0, 2, 1, 1},
    {0xA94, 0, 1, 4, 1},
    {0xA95, 0, 1, 4, 1},
    {0xA96, 0, 2, 1, 1},
    {0xA97, 0, 1, 1, 1},
    {0xAA0, 0, 1, 1, 1},
    {0xAA1, 0, 1, 1, 1},
    {0xAA2, 0, 1, 1, 1},
    {0xAA3, 0, 1, 1, 1},
    {0xAA4, 0, 1, 1, 1},
    {0xAA6, 0, 1, 1, 1},
    {0xAA7, 0, 1, 1, 1},
    {0xAA8, 0, 1, 1, 1},
    {0xAA9, 0, 1, 1, 1},
    {0xAAA, 0, 1, 1, 1},
    {0xAAB, 0, 1, 1, 1},
    {0xAAC, 0, 1, 1, 1},
    {0xAAD, 0, 1, 1, 1},
    {0xAAE, 2, 2, 1, 1},  // current line-range renderer (renderer id table)
    {0xAAF, 0, 1, 1, 1},
    {0xAB0, 0, 1, 1, 1},
    {0xAB1, 0, 1, 1, 1},
    {0xAB2, 0, 1, 1, 1},
    {0xB03, 0, 1, 2, 1},  // field of the two records
    {0xB04, 0, 1, 2, 1},  // field of the two records
    {0xB05, 0, 1, 2, 1},  // field of the two records
    {0xB06, 0, 1, 2, 1},  // field of the two records
    {0xB07, 0, 1, 2, 1},  // field of the two records
    {0xB08, 0, 1, 2, 1},  // field of the two records
    {0xB09, 0, 1, 5, 2},  // field of the two records
    {0xB0A, 0, 1, 5, 2},  // field of the two records
    {0xB0B, 2, 2, 5, 2},  // line renderer of each entry (renderer id table)
    {0xB0C, 24, 4, 4, 2},  // field of the two records
    {0xB0D, 0, 4, 2, 1},  // field of the two records
    {0xB0E, 0, 1, 2, 1},  // field of the two records
    {0xB0F, 0, 1, 2, 1},  // field of the two records
    {0xB10, 0, 48, 2, 1},  // field of the two records
    {0xB11, 0, 1, 2, 1},  // field of the two records
    {0xC01, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC02, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC03, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC04, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC05, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC06, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC10, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC11, 0, 1, 5, 1},  // layer field, one element per layer record
    {0xC13, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC20, 0, 1, 2, 5},  // layer field, one element per layer record
    {0xC21, 0, 1, 5, 1},  // layer field, one element per layer record
    {0xC30, 42, 4, 3, 5},  // layer field, one element per layer record
    {0xC31, 21, 4, 5, 1},  // layer field, one element per layer record
    {0xC32, 22, 4, 5, 1},  // layer field, one element per layer record
    {0xC33, 23, 4, 5, 1},  // layer field, one element per layer record
    {0xC34, 42, 4, 5, 1},  // layer field, one element per layer record
    {0xC40, 24, 4, 5, 1},  // layer field, one element per layer record
    {0xC41, 0, 4, 5, 1},  // layer field, one element per layer record
    {0xC42, 42, 4, 4, 5},  // layer field, one element per layer record
    {0xC43, 42, 4, 5, 1},  // layer field, one element per layer record
    {0xC44, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC45, 50, 4, 5, 1},  // layer field, one element per layer record
    {0xC50, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC51, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC52, 0, 2, 5, 1},  // layer field, one element per layer record
    {0xC53, 0, 4, 5, 1},  // layer field, one element per layer record
    {0xD02, 0, 1, 4096, 1},  // picture-unit 4,096-byte table
    {0xD03, 0, 1, 2048, 1},  // picture-unit 2,048-byte table
    {0xD04, 0, 1, 1024, 1},  // picture-unit 1,024-byte table
    {0xD06, 142, 2, 32768, 1},  // VRAM (32,768 x u16)
    {0xD10, 0, 1, 1, 1},
    {0xD11, 0, 1, 1, 1},
    {0xD12, 0, 2, 1, 1},
    {0xD13, 0, 2, 2, 1},
    {0xD14, 0, 1, 2, 1},
    {0xD15, 0, 4, 1, 1},
    {0xD20, 0, 2, 8, 1},  // register array (8 x u16)
    {0xD21, 0, 2, 8, 1},  // register array (8 x u16)
    {0xD22, 0, 2, 8, 1},  // register array (8 x u16)
    {0xD23, 0, 2, 8, 1},  // register array (8 x u16)
    {0xD24, 0, 2, 8, 1},  // register array (8 x u16)
    {0xD25, 0, 2, 8, 1},  // register array (8 x u16)
    {0xD26, 0, 1, 1, 1},
    {0xE00, 0, 1, 672, 1},  // sprite attribute memory and its extension (672 bytes)
    {0xE01, 0, 1, 1, 1},
    {0xE02, 0, 2, 1, 1},
    {0xE03, 0, 2, 1, 1},
    {0xE04, 0, 2, 1, 1},
    {0xE05, 0, 1, 2, 1},
    {0xE06, 0, 1, 1, 1},
    {0xE07, 0, 1, 1, 1},
    {0xE08, 0, 4, 1, 1},
    {0xE09, 0, 4, 1, 1},
    {0xE0A, 0, 4, 1, 1},
    {0xE0B, 0, 1, 2, 1},
    {0xE0C, 0, 1, 2, 1},
    {0xE20, 0, 1, 1, 1},
    {0xE21, 0, 1, 1, 1},
    {0xE22, 0, 2, 1, 1},
    {0xE23, 0, 2, 1, 1},
    {0xE24, 0, 1, 239, 1},  // per-line sprite table (239 lines)
    {0xE25, 0, 32, 239, 1},  // per-line sprite table (239 lines)
    {0xE26, 0, 1, 239, 1},  // per-line sprite table (239 lines)
    {0xE27, 0, 1, 1, 1},
    {0xE28, 24, 4, 256, 1},
    {0xE80, 42, 4, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE81, 0, 2, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE82, 0, 2, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE83, 0, 2, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE84, 0, 2, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE85, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE86, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE87, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE88, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE89, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE8A, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE8B, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE8C, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE8D, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE8E, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE8F, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xE90, 0, 1, 128, 1},  // decoded sprite field, one element per sprite (128)
    {0xF01, 0, 4, 1, 1},
    {0xF02, 0, 2, 1, 1},
    {0xF03, 0, 2, 1, 1},
    {0xF04, 0, 1, 1, 1},
    {0xF05, 0, 1, 1, 1},
    {0xF10, 0, 1, 1, 1},
    {0xF20, 0, 1, 1, 1},
    {0xF21, 0, 4, 1, 1},
    {0xF22, 0, 4, 1, 1},
    {0xF23, 0, 2, 1, 1},
    {0xF24, 0, 4, 1, 1},
    {0xF25, 0, 1, 1, 1},
    {0xF30, 0, 1, 1, 1},
    {0xF31, 0, 1, 1, 1},
    {0xF32, 0, 1, 1, 1},
    {0xF40, 0, 1, 65536, 1},  // sound-CPU RAM (64 KiB)
    {0xF41, 0, 1, 4, 1},  // sound-CPU I/O port bytes (4)
    {0xF42, 0, 1, 1, 1},
    {0xF50, 0, 4, 3, 1},  // sound-CPU timer field, one element per timer
    {0xF51, 0, 4, 3, 1},  // sound-CPU timer field, one element per timer
    {0xF52, 0, 4, 3, 1},  // sound-CPU timer field, one element per timer
    {0xF80, 3, 65536, 1, 1},  // the audio unit's second 64 KiB buffer
    {0xF81, 0, 4, 1, 1},
    {0xF82, 0, 2, 1, 1},
    {0xF83, 0, 2, 1, 1},
    {0xF90, 0, 2, 32, 1},
    {0xF91, 0, 2, 1, 1},
    {0xF92, 0, 2, 1, 1},
    {0xF93, 25, 4, 1, 1},
    {0xF94, 25, 4, 1, 1},
    {0xF95, 25, 4, 1, 1},
    {0xF96, 0, 4, 1, 1},
    {0xF97, 0, 1, 1, 1},
    {0xF98, 0, 1, 1, 1},
    {0xFA0, 0, 1, 1, 1},
    {0xFA1, 0, 4, 1, 1},
    {0xFA2, 0, 4, 1, 1},
    {0xFA3, 0, 4, 1, 1},
    {0xFA4, 0, 2, 1, 1},
    {0xFA5, 0, 2, 1, 1},
    {0xFA6, 0, 1, 128, 1},  // DSP register bytes (128)
    {0xFA7, 0, 4, 2, 1},
    {0xFA8, 0, 4, 2, 1},
    {0xFA9, 0, 1, 1, 1},
    {0xFAA, 0, 1, 1, 1},
    {0xFAB, 0, 1, 1, 1},
    {0xFAC, 0, 1, 1, 1},
    {0xFAD, 0, 4, 1, 1},
    {0xFAE, 0, 4, 1, 1},
    {0xFAF, 0, 2, 1, 1},
    {0xFB0, 0, 2, 35, 8},  // DSP voice field, one element per voice
    {0xFB1, 0, 2, 8, 1},  // DSP voice field, one element per voice
    {0xFB2, 0, 4, 8, 1},  // DSP voice field, one element per voice
    {0xFB3, 0, 4, 8, 1},  // DSP voice field, one element per voice
    {0xFB4, 0, 4, 2, 8},  // DSP voice field, one element per voice
    {0xFB5, 0, 2, 2, 8},  // DSP voice field, one element per voice
    {0xFB6, 0, 2, 8, 1},  // DSP voice field, one element per voice
    {0xFB7, 0, 2, 8, 1},  // DSP voice field, one element per voice
    {0xFB8, 0, 2, 8, 1},  // DSP voice field, one element per voice
    {0xFB9, 0, 2, 8, 1},  // DSP voice field, one element per voice
    {0xFBA, 0, 2, 8, 1},  // DSP voice field, one element per voice
    {0xFBB, 0, 2, 8, 1},  // DSP voice field, one element per voice
    {0xFBC, 0, 2, 8, 1},  // DSP voice field, one element per voice
    {0xFBD, 0, 2, 8, 1},  // DSP voice field, one element per voice
    {0xFBE, 0, 4, 8, 1},  // DSP voice field, one element per voice
    {0xFBF, 0, 4, 8, 1},  // DSP voice field, one element per voice
    {0xFC0, 0, 4, 8, 1},  // DSP voice field, one element per voice
    {0xFC1, 26, 4, 8, 1},  // DSP voice field, one element per voice
    {0xFC2, 0, 1, 8, 1},  // DSP voice field, one element per voice
    {0xFC3, 0, 1, 8, 1},  // DSP voice field, one element per voice
    {0xFC4, 0, 1, 8, 1},  // DSP voice field, one element per voice
    {0xFC5, 0, 1, 8, 1},  // DSP voice field, one element per voice
    {0xFC6, 0, 1, 8, 1},  // DSP voice field, one element per voice
    {0xFC7, 0, 1, 8, 1},  // DSP voice field, one element per voice
    {0xFC8, 0, 1, 8, 1},  // DSP voice field, one element per voice
    {0xFCA, 0, 2, 120, 1},  // DSP pending register-write queue field (120 entries, 6 bytes apart)
    {0xFCB, 0, 1, 120, 1},  // DSP pending register-write queue field (120 entries, 6 bytes apart)
    {0xFCC, 0, 1, 120, 1},  // DSP pending register-write queue field (120 entries, 6 bytes apart)
    {0xFCD, 0, 1, 120, 1},  // DSP pending register-write queue field (120 entries, 6 bytes apart)
    {0xFD1, 0, 1, 1, 1},
    {0xFD2, 0, 1, 1, 1},
    {0xFD3, 0, 1, 1, 1},
    {0xFD4, 0, 1, 1, 1},
    {0xFD5, 0, 1, 1, 1},
    {0xFD6, 0, 1, 1, 1},
    {0xFE0, 8, 556, 1, 1},  // command coprocessor state block (kind 8)
    {0xFE1, 0, 1, 32768, 1},  // 32 KiB block that precedes the write tracker
    {0xFE2, 11, 0, 1, 1},  // no chunk
    {0xFE3, 10, 797, 1, 1},  // graphics coprocessor state block (kind 10)
    {0xFE4, 0, 4, 1, 1},  // graphics coprocessor cache line marks (after the block, whose read clears them)
    {0xFE5, 0, 2, 1, 1},  // visible-line count the frame being drawn latched
    {0xFE6, 0, 4, 2, 1},  // the same marks and the lines the main CPU placed (the rule that fills none from RAM)
};

} // namespace quicksave

namespace quicksave {

size_t findQuickSaveRow(uint16_t tag) {
    size_t low = 0, high = kQuickSaveRowCount;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (kQuickSaveRows[middle].tag < tag)
            low = middle + 1;
        else
            high = middle;
    }
    return low < kQuickSaveRowCount && kQuickSaveRows[low].tag == tag ? low : kQuickSaveRowCount;
}

} // namespace quicksave
