#pragma once
// Where the projection setup leaves its state in the command coprocessor's internal memory, for the
// projection, coordinate and raster commands. A floating value takes two words (mantissa,
// exponent), a 32-bit coordinate two (low, high).

#include <cstdint>

namespace KMRD::command {

enum ProjectionWord : uint16_t {
    kView = 0x40,         // W, 3 x 3 Q15 row by row; its third row w is the view axis
    kPlaneCentre = 0x49,  // Q, three 32-bit coordinates
    kSinTilt = 0x4F,      // sin P6
    kCosTurn = 0x50,      // cos P5
    kSinTurn = 0x51,      // sin P5
    kK0 = 0x52,           // the line denominator's constant part
    kK2 = 0x53,           // (K2, e2): the eye height
    kK3 = 0x55,           // (K3, e3): 1 / b, the raster's second scale
    kK8 = 0x57,           // (K8, e8): 1 / cos θ
    kCentreX = 0x59,      // Cx, Cy: the ground point on the view axis
    kCentreY = 0x5A,
    kSetupBits = 0x5B,    // the setup command's bits 4-7: the high word of P4
    kDistance = 0x5C,     // P4
    kProjectionEnd = 0x5D,
};

} // namespace KMRD::command
