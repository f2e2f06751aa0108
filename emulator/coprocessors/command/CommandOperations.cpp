// The arithmetic, matrix, rotation, constant and table commands, and the command table.
#include "emulator/coprocessors/command/CommandOperations.h"

#include <algorithm>

#include "emulator/coprocessors/command/CommandArithmetic.h"

namespace KMRD::command {

int32_t setOutputs(CommandCoprocessor& unit, std::initializer_list<int32_t> words) {
    int16_t* out = unit.memory + CommandCoprocessor::kOutputWords;
    int16_t count = 0;
    for (int32_t word : words)
        out[count++] = int16_t(wrap16(word));
    unit.memory[CommandCoprocessor::kOutputCount] = count;
    return 2 * count;
}

namespace {

// Matrix n (0-2) where the data table places it, as 9 words row by row.
int16_t* matrix(CommandCoprocessor& unit, uint8_t command) {
    const int n = (command >> 4) & 3;
    const uint32_t base = uint16_t(table(CommandCoprocessor::kTableMatrixAddresses + uint32_t(n)));
    return unit.memory + std::min<uint32_t>(base, 256 - 9);
}

bool namesNoMatrix(uint8_t command) {
    return ((command >> 4) & 3) == 3;
}

// 2 x the sum of the squares of three words, modulo 2^32.
uint32_t doubledSquares(const int16_t* p) {
    const uint32_t sum = uint32_t(p[0] * p[0]) + uint32_t(p[1] * p[1]) + uint32_t(p[2] * p[2]);
    return sum * 2;
}

int32_t multiplyWords(CommandCoprocessor& unit, const int16_t* p, uint8_t command) {
    uint32_t high = (uint32_t(p[0] * p[1]) * 2) >> 16;
    if (command == 0x20) high |= 1;
    return setOutputs(unit, {int32_t(high)});
}

int32_t inverse(CommandCoprocessor& unit, const int16_t* p, uint8_t) {
    const Floating r = reciprocal(normalize(p[0], p[1]));
    return setOutputs(unit, {r.mantissa, r.exponent});
}

int32_t polarToRectangular(CommandCoprocessor& unit, const int16_t* p, uint8_t) {
    const CosSin a = sinCos(uint16_t(p[0]));
    return setOutputs(unit, {product(p[1], a.sin), product(p[1], a.cos)});
}

int32_t rotatePlane(CommandCoprocessor& unit, const int16_t* p, uint8_t) {
    const CosSin a = sinCos(uint16_t(p[0]));
    const int32_t x = p[1], y = p[2];
    return setOutputs(unit, {product(x, a.cos) + product(y, a.sin), product(y, a.cos) - product(x, a.sin)});
}

int32_t squaredLength(CommandCoprocessor& unit, const int16_t* p, uint8_t) {
    const uint32_t sum = doubledSquares(p);
    return setOutputs(unit, {int32_t(sum & 0xFFFF), int32_t(sum >> 16)});
}

int32_t squaredLengthMinusRadius(CommandCoprocessor& unit, const int16_t* p, uint8_t command) {
    const uint32_t difference = doubledSquares(p) - uint32_t(p[3] * p[3]) * 2;
    return setOutputs(unit, {int32_t(difference >> 16) + (command == 0x38 ? 1 : 0)});
}

// The root of the normalised sum from the square-root table, interpolated between its words. The
// table index and the fraction come from the mantissa before an even exponent halves it, so the
// index stays in the table's 16-64 and the step is a whole one.
int32_t vectorLength(CommandCoprocessor& unit, const int16_t* p, uint8_t) {
    const int64_t sum = 2 * (int64_t(p[0]) * p[0] + int64_t(p[1]) * p[1] + int64_t(p[2]) * p[2]);
    if (sum == 0) return setOutputs(unit, {0});
    if (sum >= int64_t(1) << 31) return setOutputs(unit, {0x7FFF}); // 32,768 or longer
    const Floating s = normalize32(int32_t(sum));
    const bool odd = s.exponent & 1;
    const int32_t step = odd ? s.mantissa >> 9 : s.mantissa >> 10;
    const int32_t fraction = odd ? s.mantissa & 511 : (s.mantissa >> 1) & 511;
    const uint32_t at = uint32_t(CommandCoprocessor::kTableSquareRoots - 16 + step);
    const int32_t root = table(at) + ((fraction * (table(at + 1) - table(at))) >> 9);
    return setOutputs(unit, {toFixed({root, odd ? (s.exponent - 1) / 2 : s.exponent / 2})});
}

// One rotation applied to a matrix from the right: columns a and b of every row mix.
void rotateColumns(int16_t* m, int a, int b, CosSin r) {
    for (int row = 0; row < 9; row += 3) {
        const int32_t first = m[row + a], second = m[row + b];
        m[row + a] = int16_t(wrap16(product(first, r.cos) + product(second, r.sin)));
        m[row + b] = int16_t(wrap16(product(second, r.cos) - product(first, r.sin)));
    }
}

// Mn = (P0 >> 1) x Rx(P3) x Ry(P2) x Rz(P1), the rotations applied in turn to the scaled identity.
int32_t setMatrix(CommandCoprocessor& unit, const int16_t* p, uint8_t command) {
    setOutputs(unit, {});
    if (namesNoMatrix(command)) return kKeepResultCount;
    int16_t* m = matrix(unit, command);
    const int16_t scale = int16_t(p[0] >> 1);
    std::fill(m, m + 9, int16_t(0));
    m[0] = m[4] = m[8] = scale;
    rotateColumns(m, 1, 2, sinCos(uint16_t(p[3])));
    rotateColumns(m, 2, 0, sinCos(uint16_t(p[2])));
    rotateColumns(m, 0, 1, sinCos(uint16_t(p[1])));
    return kKeepResultCount;
}

// Matrix x vector with rows (row step 3, column step 1) or, transposed, with columns.
int32_t matrixTimesVector(CommandCoprocessor& unit, const int16_t* p, uint8_t command, int rowStep,
                          int columnStep) {
    if (namesNoMatrix(command)) return setOutputs(unit, {0, 0, 0});
    const int16_t* m = matrix(unit, command);
    int32_t out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = product(m[i * rowStep], p[0]) + product(m[i * rowStep + columnStep], p[1]) +
                 product(m[i * rowStep + 2 * columnStep], p[2]);
    return setOutputs(unit, {out[0], out[1], out[2]});
}

int32_t matrixProduct(CommandCoprocessor& unit, const int16_t* p, uint8_t command) {
    return matrixTimesVector(unit, p, command, 3, 1);
}

int32_t transposedProduct(CommandCoprocessor& unit, const int16_t* p, uint8_t command) {
    return matrixTimesVector(unit, p, command, 1, 3);
}

// The first row times the vector with one rounding for the whole sum.
int32_t rowProduct(CommandCoprocessor& unit, const int16_t* p, uint8_t command) {
    if (namesNoMatrix(command)) return setOutputs(unit, {0});
    const int16_t* m = matrix(unit, command);
    uint32_t sum = 0;
    for (int j = 0; j < 3; ++j)
        sum += uint32_t(m[j] * p[j]) * 2;
    return setOutputs(unit, {int32_t(sum >> 16)});
}

int32_t rotateVector(CommandCoprocessor& unit, const int16_t* p, uint8_t) {
    const CosSin a = sinCos(uint16_t(p[0])), b = sinCos(uint16_t(p[1])), c = sinCos(uint16_t(p[2]));
    const int32_t x = p[3], y = p[4], z = p[5];
    const int32_t x1 = wrap16(product(x, a.cos) + product(y, a.sin));
    const int32_t y1 = wrap16(product(y, a.cos) - product(x, a.sin));
    const int32_t x2 = product(x1, b.cos) - product(z, b.sin);
    const int32_t z2 = wrap16(product(x1, b.sin) + product(z, b.cos));
    const int32_t y3 = product(y1, c.cos) + product(z2, c.sin);
    const int32_t z3 = product(z2, c.cos) - product(y1, c.sin);
    return setOutputs(unit, {x2, y3, z3});
}

// An attitude (a0, a1, a2) turned by the steps (u, v, w): the steps go through 1 / cos a1 and
// tan a1 as floating values, from the two 32-bit products 2·u·cos a2 and 2·v·sin a2.
int32_t rotateAttitude(CommandCoprocessor& unit, const int16_t* p, uint8_t command) {
    const int32_t a0 = p[0], a1 = p[1], a2 = p[2], u = p[3], v = p[4], w = p[5];
    const CosSin first = sinCos(uint16_t(command == 0x34 ? a1 | 1 : a1));
    const CosSin second = sinCos(uint16_t(a2));
    const Floating inverseCos = reciprocal(normalize(first.cos, 16));
    const Floating tangent = multiply(normalize(first.sin, 0), inverseCos);
    const uint32_t uc = uint32_t(u * second.cos) * 2, vs = uint32_t(v * second.sin) * 2;
    const Floating difference = normalize32(int32_t(uc - vs));
    const Floating sum = multiply(normalize32(int32_t(uc + vs)), tangent);
    return setOutputs(unit, {a0 + toFixed(multiply(difference, inverseCos)),
                             a1 + product(u, second.sin) + product(v, second.cos),
                             a2 + w + toFixed({negate(sum.mantissa), sum.exponent})});
}

int32_t constantZero(CommandCoprocessor& unit, const int16_t*, uint8_t) {
    return setOutputs(unit, {0});
}

int32_t constant0100(CommandCoprocessor& unit, const int16_t*, uint8_t) {
    return setOutputs(unit, {0x0100});
}

// The port delivers the data table itself over the announced reads.
int32_t tableReadOut(CommandCoprocessor& unit, const int16_t*, uint8_t) {
    setOutputs(unit, {});
    return CommandCoprocessor::kTableReadOutBytes;
}

} // namespace

// clang-format off
const CommandRow kCommandTable[kCommandCount] = {
    {2, multiplyWords},      {4, setMatrix},       {7, projectionSetup},  {3, transposedProduct},
    {2, polarToRectangular}, {4, setMatrix},       {3, projectPoint},     {1, constantZero},
    {3, squaredLength},      {3, matrixProduct},   {1, rasterStream},     {3, rowProduct},
    {3, rotatePlane},        {3, matrixProduct},   {2, planeCoordinates}, {1, constantZero},
    // 0x10
    {2, inverse},            {4, setMatrix},       {7, projectionSetup},  {3, transposedProduct},
    {6, rotateAttitude},     {4, setMatrix},       {3, projectPoint},     {1, tableReadOut},
    {4, squaredLengthMinusRadius}, {3, matrixProduct}, {1, rasterStream}, {3, rowProduct},
    {6, rotateVector},       {3, matrixProduct},   {2, planeCoordinates}, {1, tableReadOut},
    // 0x20
    {2, multiplyWords},      {4, setMatrix},       {7, projectionSetup},  {3, transposedProduct},
    {2, polarToRectangular}, {4, setMatrix},       {3, projectPoint},     {1, constant0100},
    {3, vectorLength},       {3, matrixProduct},   {1, rasterStream},     {3, rowProduct},
    {3, rotatePlane},        {3, matrixProduct},   {2, planeCoordinates}, {1, constant0100},
    // 0x30
    {2, inverse},            {4, setMatrix},       {7, projectionSetup},  {3, transposedProduct},
    {6, rotateAttitude},     {4, setMatrix},       {3, projectPoint},     {1, tableReadOut},
    {4, squaredLengthMinusRadius}, {3, matrixProduct}, {1, rasterStream}, {3, rowProduct},
    {6, rotateVector},       {3, matrixProduct},   {2, planeCoordinates}, {1, tableReadOut},
};
// clang-format on

} // namespace KMRD::command
