// mkvxrom ROM OUTPUT [TITLE [CHIP [MAPPING]]]: wraps a raw ROM into a .vxrom image.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "emulator/shell/tools/VxromWriter.h"

// Fewer than the ROM and OUTPUT arguments prints usage and exits with 2; unreadable input exits
// with 1.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkvxrom ROM OUTPUT [TITLE [CHIP [MAPPING]]]\n");
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "mkvxrom: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> rom{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    VxromLayout layout;
    // Base 0 takes decimal, 0x hex or 0-led octal; unparsable text gives 0, and the casts keep
    // only the low bits, so title 70000 becomes 4464.
    if (argc > 3) layout.titleNumber = uint16_t(std::strtoul(argv[3], nullptr, 0));
    if (argc > 4) layout.chipKind = uint8_t(std::strtoul(argv[4], nullptr, 0));
    if (argc > 5) layout.mappingKind = uint8_t(std::strtoul(argv[5], nullptr, 0));
    // No PCM sections or DMA field are added, as the layout leaves them empty, so the ROM follows
    // a 64-byte prefix.
    const std::vector<uint8_t> image = buildVxrom(rom, layout);
    std::ofstream output(argv[2], std::ios::binary);
    output.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return output ? 0 : 1;
}
