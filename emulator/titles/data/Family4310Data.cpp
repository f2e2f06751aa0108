// Game data of family 4310: the colours its lightened flash palette starts from. Placeholder colours
// of our own; -1 marks an entry that holds no colour.
#include "emulator/titles/families/Family4310.h"

namespace KMRD::titles {

const std::array<int32_t, 96> kLightenColours4310 = {{
    -1, -1, -1, -1, -1, -1, -1, -1,  // 0-7
    -1, -1, -1, -1, -1, -1, -1, -1,  // 8-15
    -1, 0x74F7, 0x199A, 0x3621, -1, -1, -1, -1,  // 16-23
    -1, -1, -1, -1, -1, -1, -1, -1,  // 24-31
    -1, -1, -1, -1, -1, -1, -1, -1,  // 32-39
    -1, -1, -1, -1, -1, -1, -1, -1,  // 40-47
    -1, -1, -1, -1, -1, -1, -1, -1,  // 48-55
    -1, -1, -1, -1, -1, -1, -1, -1,  // 56-63
    -1, 0x7C00, 0x0000, 0x4EE5, 0x6848, 0x0CEB, 0x298E, 0x4631,  // 64-71
    0x62D4, 0x0437, 0x20DA, 0x3D61, 0x5A04, 0x76A7, 0x180A, 0x34AD,  // 72-79
    -1, 0x6DF3, 0x1296, 0x2F39, 0x4880, 0x6523, 0x09C6, 0x2669,  // 80-87
    0x430C, 0x5C6F, 0x0112, 0x1DB5, 0x3A58, 0x56FB, 0x7042, 0x14E5,  // 88-95
}};

}  // namespace KMRD::titles
