// The frame counter of the tally fixture inside a save file of the default form; shared by the save-file
// tests and tamsel-mcp's suspend-point scenario. Header-only: it needs no emulator library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/SaveFile.h"

namespace shell_test {

// The first little-endian word of the cartridge-RAM chunk (tag 0x701) of the QuickSave after the
// 16-byte header; 0xFFFFFFFF when the file holds no such chunk.
inline uint32_t counterIn(const std::vector<uint8_t>& file) {
    size_t at = savefile::kHeaderBytes + quicksave::kHeaderBytes;
    while (at + 2 <= file.size()) {
        const uint16_t tag = uint16_t((file[at] & 0x0F) << 8 | file[at + 1]);
        if (tag == 0xFFF) break;
        uint32_t length = file[at] >> 4;
        at += 2;
        if (length == 0) {
            if (at + 4 > file.size()) break;
            length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 |
                     file[at + 3];
            at += 4;
        }
        if (tag == 0x701) {
            if (at + 4 > file.size()) break;
            return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
                   uint32_t(file[at + 3]) << 24;
        }
        at += length;
    }
    return 0xFFFFFFFF;
}

} // namespace shell_test
