// Game data of family 4242 (titles 4245-4247): the two sets of colours 17-31 and 33-47 of the scenes
// whose flashes are toned down, and the 8-colour palette written to work RAM. Our own placeholder
// colours; in both sets colour 17 is white and colours 24-31 and 40-47 are black, as the scenes keep
// them.
#include "emulator/titles/families/Family4242.h"

namespace KMRD::titles {

const std::array<std::array<uint16_t, kReferenceColours4242>, 2> family4242ColourSets = {{
    {0x7FFF, 0x5294, 0x318C, 0x1CE7, 0x0C63, 0x03E0, 0x7C00, 0, 0, 0, 0, 0, 0, 0, 0,
     0x2D6B, 0x4631, 0x001F, 0x56B5, 0x1084, 0x6318, 0x3DEF, 0, 0, 0, 0, 0, 0, 0, 0},
    {0x7FFF, 0x4A52, 0x2529, 0x14A5, 0x0421, 0x02E0, 0x5C00, 0, 0, 0, 0, 0, 0, 0, 0,
     0x252B, 0x3E31, 0x0017, 0x4EB5, 0x0884, 0x5B18, 0x35EF, 0, 0, 0, 0, 0, 0, 0, 0},
}};

const std::array<uint8_t, 16> family4242Palette = {0x00, 0x00, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C,
                                                   0xFF, 0x03, 0x1F, 0x7C, 0xE0, 0x7F, 0x10, 0x42};

}  // namespace KMRD::titles
