#pragma once
// Family 4368 (title 4368): the colours the game stores at one site recoloured by scene, a rainbow
// cycle of its own in a work-RAM palette, one palette row filled with grey, one store held until line
// 241 and another skipped while the picture is displayed.

#include <array>
#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// The scenes of t4368_scene: how the store site recolours.
inline constexpr int32_t kScene4368Plain = 0, kScene4368Lighter = 1166, kScene4368RampA = 1172,
                         kScene4368RampB = 1179, kScene4368Faded = 101172;

// The colours of the rainbow cycle, one step of the phase apart.
inline constexpr std::array<uint16_t, 60> rainbowCycle = {
    0x001C, 0x007C, 0x00DC, 0x013C, 0x019C, 0x021C, 0x029C, 0x031C, 0x039C, 0x0398, 0x0394, 0x0390,
    0x038C, 0x0389, 0x0386, 0x0383, 0x0380, 0x0F80, 0x1B80, 0x2780, 0x3380, 0x4380, 0x5380, 0x6380,
    0x7380, 0x7300, 0x7280, 0x7200, 0x7180, 0x7120, 0x70C0, 0x7060, 0x7000, 0x7003, 0x7006, 0x7009,
    0x700C, 0x7010, 0x7014, 0x7018, 0x701C, 0x601C, 0x501C, 0x401C, 0x301C, 0x2C57, 0x2892, 0x24CD,
    0x2108, 0x294A, 0x318C, 0x39CE, 0x4210, 0x4E73, 0x5AD6, 0x6739, 0x739C, 0x56BC, 0x39DC, 0x1CFC};

// Grey levels by the integer part of a luminance 0-31.
inline constexpr std::array<double, 32> greyRampA = {6.0,  6.5,  7.0,  7.5,  8.0,  8.5,  9.0,  9.5,
                                                     10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0, 17.0,
                                                     18.0, 19.0, 20.0, 21.0, 22.0, 23.0, 24.0, 25.0,
                                                     26.0, 27.0, 28.0, 29.0, 30.0, 31.0, 31.0, 31.0};
inline constexpr std::array<double, 32> greyRampB = {0,  0,  0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                     14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

// The rainbow cycle into colours 80-125 of the work-RAM palette at $3800 (colour 0 where n AND 15
// is 0), then the phase one step on.
void n4368_CyclePalette(CPU& cpu);

// The phase as an index into rainbowCycle: a restored state can hold any value, negative too.
inline int cyclePhaseIndex4368(int64_t phase) {
    const int index = int(phase % 60);
    return index < 0 ? index + 60 : index;
}

}  // namespace KMRD::titles
