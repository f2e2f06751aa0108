// The projection family: a view over the ground plane (the setup), a point projected onto the
// screen, the ground point under a screen position and the raster stream of per-line mode-7
// factors. Everything the setup leaves for the others lives in the internal memory, so a saved
// state resumes a stream exactly.
//
// The geometry: the eye S looks along -w (w, the view matrix W's third row) at the plane centre Q
// at distance P4; a screen position (H, V) relative to the centre is the ray H·W0 + V·W1 - P4·w,
// which meets the ground (third coordinate 0) at the eye height over D(V) = K0 + V·sin P6.
#include <algorithm>

#include "emulator/coprocessors/command/CommandArithmetic.h"
#include "emulator/coprocessors/command/CommandOperations.h"
#include "emulator/coprocessors/command/CommandProjectionState.h"

namespace KMRD::command {

namespace {

// The setup's constants in the data table, from word 802 on.
enum ProjectionConstant : uint16_t {
    kTangentCubic,      // 1,323: tan x ~ x (1 + x² / 3) in the steps' scale
    kQuarterPi,         // 25,736
    kSecantQuartic,     // 1,299: sec x ~ 1 + x² / 2 + 5 x⁴ / 24
    kSecantSquare,      // 10,106
    kElevationBase,     // 4,608 and exponent -11: the elevation limit from the height's exponent
    kElevationExponent,
};

// The line denominators are taken with exponent 8, so q = 128 / D(V): the ground offsets of the
// coordinate command then come out in ground units (hs = height × H / D), and a raster word is
// 128 × the ground step per screen pixel.
constexpr int32_t kLineExponent = 8;
// M carries 8 fraction bits.
constexpr int32_t kDepthScaleBits = 8;

int32_t constant(ProjectionConstant which) {
    return table(CommandCoprocessor::kTableProjectionConstants + uint32_t(which));
}

// The low `bits` bits of a value as a signed number.
int64_t wrapSigned(int64_t value, int bits) {
    const uint64_t sign = uint64_t(1) << (bits - 1);
    const uint64_t low = uint64_t(value) & ((sign << 1) - 1);
    return int64_t(low ^ sign) - int64_t(sign);
}

// Products of floating values take normalised mantissas, so neither factor loses bits to the
// truncation of the Q15 product.
Floating times(Floating a, Floating b) {
    return multiply(normalize(a.mantissa, a.exponent), normalize(b.mantissa, b.exponent));
}

Floating shifted(Floating value, int32_t exponentChange) {
    return {value.mantissa, value.exponent + exponentChange};
}

Floating loadFloating(const int16_t* memory, uint16_t at) {
    return {memory[at], memory[at + 1]};
}

void storeFloating(int16_t* memory, uint16_t at, Floating value) {
    memory[at] = int16_t(wrap16(value.mantissa));
    memory[at + 1] = int16_t(wrap16(value.exponent));
}

int32_t loadCoordinate(const int16_t* memory, uint16_t at) {
    return int32_t(uint32_t(uint16_t(memory[at])) | uint32_t(uint16_t(memory[at + 1])) << 16);
}

void storeCoordinate(int16_t* memory, uint16_t at, int32_t value) {
    memory[at] = int16_t(uint16_t(uint32_t(value)));
    memory[at + 1] = int16_t(uint16_t(uint32_t(value) >> 16));
}

// P4 with the setup's command bits as its high word.
int64_t distance(const int16_t* memory) {
    return int64_t(uint16_t(memory[kSetupBits]) & 0xF) << 16 | uint16_t(memory[kDistance]);
}

// 128 / D(V) with D(V) = K0 + V·sin P6 (16-bit); the stream ORs its command bits into the product
// from its second line on.
Floating lineReciprocal(const int16_t* memory, int32_t line, int32_t orBits) {
    const int32_t denominator = wrap16(memory[kK0] + (product(memory[kSinTilt], line) | orBits));
    return reciprocal(normalize(denominator, kLineExponent));
}

} // namespace

int32_t projectionSetup(CommandCoprocessor& unit, const int16_t* p, uint8_t command) {
    int16_t* memory = unit.memory;
    const int32_t distanceP4 = p[4];
    const CosSin turn = sinCos(uint16_t(p[5]));
    const CosSin tilt = sinCos(uint16_t(p[6]));

    // W = Rx(P6) x Z5, one column of Z5 at a time; the entries 1 and 0 of both factors are exact,
    // so only the products of two sines or cosines round.
    const int32_t view[9] = {
        turn.cos,
        turn.sin,
        0,
        product(tilt.cos, -turn.sin),
        product(tilt.cos, turn.cos),
        -tilt.sin,
        product(tilt.sin, -turn.sin),
        product(tilt.sin, turn.cos),
        tilt.cos,
    };
    const int32_t* axis = view + 6;
    int32_t eye[3];
    for (int i = 0; i < 3; ++i) {
        eye[i] = p[i] + product(p[3], axis[i]);
        storeCoordinate(memory, uint16_t(kPlaneCentre + 2 * i), eye[i] - product(distanceP4, axis[i]));
    }

    // The eye's height as a floating value (the 32-bit normalisation: the same as a 16-bit one with
    // exponent 15 while the height fits 16 bits), and from its exponent the elevation limit t.
    const Floating height = normalize32(eye[2]);
    const int32_t limit = toFixed(reciprocal(
        normalize(height.exponent + constant(kElevationBase), constant(kElevationExponent))));
    // Beyond the limit θ stays at t and d (4 x the excess, in the polynomials' scale) corrects.
    const bool belowLimit = p[6] < limit;
    const int32_t theta = belowLimit ? p[6] : limit;
    const int64_t d = belowLimit ? 0 : wrap16(4 * (limit - p[6]));
    const CosSin elevation = sinCos(uint16_t(theta));
    const Floating inverseCos = reciprocal(normalize(elevation.cos, 0));

    // tan of the excess: f1 = d (25,736 + g1) with g1 = d² × 1,323 in the scale of the steps.
    const int64_t g1 = wrapSigned((d * (wrapSigned(d * constant(kTangentCubic), 27) >> 13)) >> 15, 15);
    const int64_t f1 = wrapSigned(d * ((g1 + constant(kQuarterPi)) & 0xFFFF), 31) >> 15;
    const int32_t first = int32_t(-((distanceP4 * f1) >> 15));

    // sec of the excess: b = cos θ (1 + f2).
    const int64_t a8 = (d * d) >> 15;
    const int64_t inner = wrapSigned(a8 * constant(kSecantQuartic), 27) >> 14;
    const int64_t f2 = wrapSigned((a8 * ((inner + constant(kSecantSquare)) & 0xFFFF)) >> 15, 15);
    const int32_t b = wrap16(int32_t(elevation.cos + ((elevation.cos * f2) >> 15)));
    const int32_t k0 = product(distanceP4, b);
    const Floating k3 = reciprocal(normalize(b, 0));

    // The horizon's screen line: -K0 / sin θ (the reciprocal of sin θ taken with exponent -15).
    const Floating horizon = times({k0, 0}, reciprocal(normalize(elevation.sin, -15)));
    const int32_t second = toFixed({negate(horizon.mantissa), horizon.exponent});

    // The ground point on the view axis: the eye moved on by its height times tan θ.
    const int32_t reach = product(elevation.sin, toFixed(times(height, inverseCos)));
    const int32_t centreX = wrap16(eye[0] + product(turn.sin, reach));
    const int32_t centreY = wrap16(eye[1] - product(turn.cos, reach));

    for (int i = 0; i < 9; ++i)
        memory[kView + i] = int16_t(wrap16(view[i]));
    memory[kSinTilt] = int16_t(tilt.sin);
    memory[kCosTurn] = int16_t(wrap16(turn.cos));
    memory[kSinTurn] = int16_t(turn.sin);
    memory[kK0] = int16_t(k0);
    storeFloating(memory, kK2, height);
    storeFloating(memory, kK3, k3);
    storeFloating(memory, kK8, inverseCos);
    memory[kCentreX] = int16_t(centreX);
    memory[kCentreY] = int16_t(centreY);
    memory[kSetupBits] = int16_t(command >> 4);
    memory[kDistance] = int16_t(distanceP4);
    return setOutputs(unit, {first, second, centreX, centreY});
}

int32_t projectPoint(CommandCoprocessor& unit, const int16_t* p, uint8_t command) {
    const int16_t* memory = unit.memory;
    int64_t point[3] = {p[0], p[1], p[2]};
    if (p[0] >= 0) point[0] |= int64_t(command >> 4) << 16;

    // The differences to Q as floating values, aligned to the largest exponent plus one: the spare
    // bit keeps a row of W (length at most 1) times the vector inside 16 bits.
    Floating difference[3];
    int32_t largest = 0;
    for (int i = 0; i < 3; ++i) {
        difference[i] = normalize32(wrap32(point[i] - loadCoordinate(memory, uint16_t(kPlaneCentre + 2 * i))));
        largest = std::max(largest, difference[i].exponent);
    }
    int32_t aligned[3];
    for (int i = 0; i < 3; ++i)
        aligned[i] = difference[i].mantissa >> std::min(largest - difference[i].exponent + 1, 31);
    int32_t row[3];
    for (int i = 0; i < 3; ++i) {
        const int16_t* w = memory + kView + 3 * i;
        row[i] = wrap16(product(w[0], aligned[0]) + product(w[1], aligned[1]) + product(w[2], aligned[2]));
    }
    const int32_t exponent = largest + 1;

    // depth = P4 - D, with D brought to whole units (truncated) in 32 bits.
    const int32_t wholeShift = exponent - 15;
    const int64_t along = wholeShift >= 0 ? int64_t(row[2]) << wholeShift : int64_t(row[2]) >> -wholeShift;
    const int64_t p4 = distance(memory);
    const Floating depth = normalize32(wrap32(p4 - along));
    const int32_t scale = toFixed(shifted(times(normalize32(int32_t(p4)), reciprocal(depth)), kDepthScaleBits));
    const Floating m = {scale, 15};
    const int32_t h = toFixed(shifted(times({row[0], exponent}, m), -kDepthScaleBits));
    const int32_t v = toFixed(shifted(times({row[1], exponent}, m), -kDepthScaleBits));
    return setOutputs(unit, {h, v, scale});
}

int32_t planeCoordinates(CommandCoprocessor& unit, const int16_t* p, uint8_t command) {
    const int16_t* memory = unit.memory;
    const Floating heightOverDepth = times(loadFloating(memory, kK2), lineReciprocal(memory, p[1], 0));
    const int32_t s1 = toFixed(heightOverDepth);
    const int32_t s3 = toFixed(times(loadFloating(memory, kK8), heightOverDepth));
    // Only the low bytes of the screen position count, as signed fractions of 128 pixels.
    const int32_t h8 = wrap16((p[0] & 0xFF) << 8 | command >> 4);
    const int32_t v8 = wrap16((p[1] & 0xFF) << 8);
    const int32_t hs = product(s1, h8), vs = product(s3, v8);
    const int32_t cos = memory[kCosTurn], sin = memory[kSinTurn];
    // (hs, vs) turned by P5 as the raster stream turns its factors: +sin·hs in the second word, or
    // the mapping would fold onto a line at P5 = 45°.
    return setOutputs(unit, {memory[kCentreX] + product(cos, hs) - product(sin, vs),
                             memory[kCentreY] + product(cos, vs) + product(sin, hs)});
}

namespace {

// One raster line: the mode-7 factors (A, B, C, D) of line v, then the counter moves on.
void produceLine(CommandCoprocessor& unit, int32_t orBits) {
    int16_t* memory = unit.memory;
    const int32_t line = memory[CommandCoprocessor::kRasterLine];
    const Floating heightOverDepth = times(loadFloating(memory, kK2), lineReciprocal(memory, line, orBits));
    const int32_t s1 = toFixed(heightOverDepth);
    const int32_t s2 = toFixed(times(loadFloating(memory, kK3), heightOverDepth));
    const int32_t cos = memory[kCosTurn], sin = memory[kSinTurn];
    setOutputs(unit, {product(cos, s1), product(-sin, s2), product(sin, s1), product(cos, s2)});
    memory[CommandCoprocessor::kRasterLine] = int16_t(wrap16(line + 1));
}

} // namespace

int32_t rasterStream(CommandCoprocessor& unit, const int16_t* parameters, uint8_t) {
    unit.memory[CommandCoprocessor::kRasterLine] = parameters[0];
    produceLine(unit, 0);
    return 2 * unit.memory[CommandCoprocessor::kOutputCount];
}

void rasterLine(CommandCoprocessor& unit) {
    produceLine(unit, (unit.commandByte >> 4) & 3);
}

} // namespace KMRD::command
