// Game data of family 4363: the fade ramp, the intensity table and the scenes' value maps as the game
// uses them; the palette signatures and the scene colours are placeholders of ours, each distinct from
// the others so that no one of them matches another by chance.
#include "emulator/titles/families/Family4363.h"

namespace KMRD::titles {

const std::array<PaletteSignature4363, 5> family4363PaletteSignatures = [] {
    // (first byte, length) of each signature within the 62 bytes at $20C2.
    constexpr uint8_t kSpans[5][2] = {{0, 62}, {1, 61}, {2, 60}, {0, 62}, {0, 60}};
    std::array<PaletteSignature4363, 5> signatures{};
    for (size_t s = 0; s < signatures.size(); ++s) {
        signatures[s].first = kSpans[s][0];
        signatures[s].length = kSpans[s][1];
        for (size_t i = 0; i < signatures[s].bytes.size(); ++i)
            signatures[s].bytes[i] = uint8_t(0x21 + 13 * s + 5 * i + (i * s) % 7);
    }
    return signatures;
}();

const std::array<uint16_t, 31> family4363SceneColours = [] {
    std::array<uint16_t, 31> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = uint16_t((0x0421 * (i + 1) + 0x1863 * (i % 5)) & 0x7FFF);
    return colours;
}();

const std::array<uint16_t, 32> redFadeRamp = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0422, 0x0423, 0x0424, 0x0424, 0x0843, 0x0844, 0x0845,
    0x0846, 0x0847, 0x0C66, 0x0C67, 0x0C68, 0x0C69, 0x0C6A, 0x1089, 0x108A, 0x108B, 0x108C,
    0x108D, 0x108E, 0x108E, 0x14AD, 0x14AE, 0x14AF, 0x14B0, 0x14B1, 0x14B1, 0x18D2,
};

const std::array<uint8_t, 32> dimIntensityTable = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4,  4,  4,  5,  5,  5,
                                                   6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 10, 10, 11, 11, 12};

const std::array<std::array<uint8_t, 2>, 10> family4363Scene2376Values = {{
    {167, 236}, {175, 220}, {183, 204}, {191, 188}, {199, 172},
    {215, 140}, {223, 124}, {231, 108}, {239, 92}, {247, 128},
}};

const std::array<BrightnessStep4363, 17> family4363Scene2385Steps = {{
    {14, 0}, {30, 15}, {46, 34}, {62, 54}, {78, 73}, {94, 93}, {110, 113}, {126, 132}, {142, 152},
    {158, 172}, {174, 191}, {190, 211}, {206, 231}, {222, 239}, {238, 247}, {254, 255}, {255, 247},
}};

}  // namespace KMRD::titles
