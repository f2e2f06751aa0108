// The geometry routines: polar to rectangular (0x210), rotation and projection of a point list
// (0x500) and the wire-frame transform (0x800, and 0x801, which clears its output area first).
// Sines come from the data ROM, 16-bit fractions for 0x210, every eighth entry for the 6-bit angles
// of 0x500 and 0x800; depths are divided through the reciprocal seed and two Newton steps.
#include "emulator/coprocessors/Coprocessor7F40.h"

#include <utility>

#include "emulator/coprocessors/c7f40/BuiltinMath.h"
#include "emulator/cpu/System.h"

namespace KMRD {

using c7f40::kSine16;
using c7f40::kValueMask;
using c7f40::Multiplier;
using c7f40::toSigned16;
using c7f40::toSigned24;

namespace {

constexpr uint32_t kPolarInstructions = 78;
constexpr uint32_t kPointSetupInstructions = 40, kPointInstructions = 64;
constexpr uint32_t kWireSetupInstructions = 36, kElementInstructions = 10, kVertexInstructions = 48,
                   kReuseInstructions = 6, kEmitInstructions = 14;

// 0x500's list: 12-byte entries from $6000, three 24-bit values at +0, +4 and +8 whose upper 16 bits
// (at +1, +5, +9) are the coordinates.
constexpr uint32_t kPointEntrySize = 12;

// 0x800's work area and output list (data-RAM offsets).
enum : uint32_t {
    kWork = 0x280,
    kWorkFirst = 0x00, // x, y (24 bits each) of the first end point; +6, +9 the second
    kWorkSecond = 0x06,
    kWorkFirstDepth = 0x0C, // depths, 24 bits each
    kWorkSecondDepth = 0x0F,
    kWorkOutput = 0x12, // output list offset, 16 bits
    kWorkCount = 0x15,  // elements left
    kOutput = 0x300,
    kOutputSize = 0x900,
    kLineSize = 8,
};
constexpr uint16_t kReusePrevious = 0xFFFF;
constexpr uint8_t kEmitLine = 1, kTopDown = 2;
constexpr uint8_t kWirePage = 10;

// 0x801's clear of $6300-$6BFF: 576 passes of four stores.
constexpr int32_t kClearPasses = 576;
constexpr int32_t kClearPassCost = c7f40::kInstructionCost[12];

} // namespace

// 0x210. Reads r0 (angle, 9 bits of 512 steps a turn) and r1 (radius, low 16 bits signed). Writes r2
// = radius x cosine >> 16, r3 = radius x sine >> 16 (sines full scale 0x8000), r4 = the angle
// sign-extended from 9 bits, r5 = bits 16-23 of the sine product; writes back r0-r5 only. The product
// registers keep the sine product, romData the cosine's data-ROM word, acc r5. Stands for 78
// instructions.
void Coprocessor7F40::builtin210() {
    loadRegisterCache();
    Multiplier multiply;
    const unsigned angle = unsigned(registerCache[0]) & 0x1FF;
    const int32_t radius = toSigned16(registerCache[1]);
    int32_t cosineEntry;
    const int32_t sine = c7f40::sineOf(kSine16, angle);
    const int32_t cosine = c7f40::sineOf(kSine16, angle + 128, cosineEntry);
    registerCache[2] = int32_t((multiply(radius, cosine) >> 16) & kValueMask);
    registerCache[3] = int32_t((multiply(radius, sine) >> 16) & kValueMask);
    registerCache[4] = int32_t((angle & 0x100) ? angle | 0xFFFE00 : angle);
    registerCache[5] = int32_t((multiply.last >> 16) & 0xFF);
    keepProduct(multiply.last);
    romData = cosineEntry;
    acc = registerCache[5];
    chargeInstructions(kPolarInstructions);
    writeBackRegisters(6);
}

// 0x500. Reads r0 (entries, low 8 bits), r1-r3 (angles about x, y and z, bits 0-5), r4 (depth of the
// centre of view, added to the rotated z), r5 (focal length), and each entry's coordinates at +1, +5,
// +9. Writes each entry's depth (whole units, rounded) at +8, its screen y = focal x y / depth at +4
// and screen x at +0, relative to the centre of view, as 24-bit values; the registers stay. Points
// are worked on with 6 fraction bits in 24-bit values, so depths wrap beyond +-131,071; the
// projection takes a depth below 1 as 1. Stands for 40 instructions and 64 an entry.
void Coprocessor7F40::builtin500() {
    loadRegisterCache();
    Multiplier multiply;
    const c7f40::Rotation rotation = c7f40::rotationOf(uint32_t(registerCache[1]), uint32_t(registerCache[2]),
                                                       uint32_t(registerCache[3]), multiply);
    const int64_t centreDepth6 = int64_t(toSigned24(registerCache[4])) * 64;
    const int32_t focal = registerCache[5];
    const unsigned entries = unsigned(registerCache[0]) & 0xFF;
    chargeInstructions(kPointSetupInstructions);
    for (unsigned i = 0; i < entries; ++i) {
        const uint32_t entry = i * kPointEntrySize;
        int32_t coordinate[3];
        for (int axis = 0; axis < 3; ++axis)
            coordinate[axis] = toSigned16(ramByte(entry + 4 * axis + 1) | ramByte(entry + 4 * axis + 2) << 8);
        const c7f40::Point6 p =
            c7f40::rotate(rotation, coordinate[0], coordinate[1], coordinate[2], multiply);
        const int32_t depth6 = toSigned24(p.z + centreDepth6);
        const c7f40::Perspective perspective(depth6, multiply);
        storeRam24(entry + 8, toSigned24((int64_t(depth6) + 32) >> 6));
        storeRam24(entry + 4, perspective.project(p.y, focal, multiply));
        storeRam24(entry + 0, perspective.project(p.x, focal, multiply));
        chargeInstructions(kPointInstructions);
    }
    keepProduct(multiply.last);
    writeBackRegisters(16);
}

void Coprocessor7F40::builtin800() {
    loadRegisterCache();
    cost = c7f40::kInstructionCost[1];
    wireFrame();
    writeBackRegisters(16);
}

// Zeroes the output area $6300-$6BFF as its program does, four bytes a pass with r13 counting the
// passes down, then runs 0x800.
void Coprocessor7F40::builtin801() {
    loadRegisterCache();
    ramAddress = 0x300;
    acc = 0;
    ramData[0] = ramData[1] = ramData[2] = 0;
    registerCache[13] = kClearPasses;
    cost = c7f40::kInstructionCost[8];
    for (int32_t pass = 0; pass < kClearPasses; ++pass) {
        for (uint32_t byte = 0; byte < 4; ++byte)
            storeRamByte(uint32_t(ramAddress) | byte, ramData[0]);
        registerCache[13] -= 1;
        acc = registerCache[13];
        ramAddress = (ramAddress + 4) & 0xFFF;
        cost += kClearPassCost;
    }
    wireFrame();
    writeBackRegisters(16);
}

// 0x800 after its set-up: ramAddress = $280, pageRegister = 10, busAddress = r0, the element list.
// Reads r0 (24-bit bus address of the list), r1 (focal length), r2 (angles about x, y and z in bits
// 0-5 of its three bytes), r3-r5 (translation x, y, z), the work bytes at $6280 (+0x12: output
// offset, 16 bits; +0x15: elements left) and through the bus the list (per element two 16-bit vertex
// references and a flag byte) and the vertices (x, y, z, 16 bits signed each, at the reference in
// bank $28 for group A titles, $08 for group B). Each end point is rotated, translated and projected
// to screen x and y (work +0/+3 and +6/+9, 24 bits) with its depth (+0x0C, +0x0F); a first reference
// 0xFFFF reuses the previous element's second end point. Flag bit 0 appends a line (x1, y1, x2, y2,
// 16 bits each) to the output list at $6300 + the output offset while it fits below $6C00; bit 1
// orders its end points top down. The count and the output offset are written back per element;
// busAddress ends past the list. Stands for 36 instructions, 10 an element, 48 a vertex, 6 for a
// reused end point and 14 a line.
void Coprocessor7F40::wireFrame() {
    ramAddress = kWork;
    pageRegister = kWirePage;
    busAddress = int32_t(uint32_t(registerCache[0]) & kValueMask);
    Multiplier multiply;
    const uint32_t angles = uint32_t(registerCache[2]);
    const c7f40::Rotation rotation = c7f40::rotationOf(angles, angles >> 8, angles >> 16, multiply);
    const int32_t focal = registerCache[1];
    const int64_t translation6[3] = {int64_t(toSigned24(registerCache[3])) * 64,
                                     int64_t(toSigned24(registerCache[4])) * 64,
                                     int64_t(toSigned24(registerCache[5])) * 64};
    const uint8_t bank = vertexBank(System::s_load.titleNumber);
    chargeInstructions(kWireSetupInstructions);

    const auto vertex = [&](uint16_t reference, uint32_t screen, uint32_t depth) {
        int32_t coordinate[3];
        for (int axis = 0; axis < 3; ++axis) {
            const uint16_t at = uint16_t(reference + 2 * axis);
            coordinate[axis] =
                toSigned16(system->read8(bank, at) | system->read8(bank, uint16_t(at + 1)) << 8);
        }
        const c7f40::Point6 p =
            c7f40::rotate(rotation, coordinate[0], coordinate[1], coordinate[2], multiply);
        const int32_t x6 = toSigned24(p.x + translation6[0]), y6 = toSigned24(p.y + translation6[1]);
        const int32_t z6 = toSigned24(p.z + translation6[2]);
        const c7f40::Perspective perspective(z6, multiply);
        storeRam24(screen, perspective.project(x6, focal, multiply));
        storeRam24(screen + 3, perspective.project(y6, focal, multiply));
        storeRam24(depth, toSigned24((int64_t(z6) + 32) >> 6));
        chargeInstructions(kVertexInstructions);
    };

    uint32_t output = ramByte(kWork + kWorkOutput) | ramByte(kWork + kWorkOutput + 1) << 8;
    for (uint8_t left = ramByte(kWork + kWorkCount); left != 0;) {
        const uint16_t first = uint16_t(nextBusBytes(2));
        const uint16_t second = uint16_t(nextBusBytes(2));
        const uint8_t flags = nextBusByte();
        chargeInstructions(kElementInstructions);
        if (first == kReusePrevious) {
            for (uint32_t i = 0; i < 6; ++i)
                storeRamByte(kWork + kWorkFirst + i, ramByte(kWork + kWorkSecond + i));
            storeRam24(kWork + kWorkFirstDepth, ramWord24(kWork + kWorkSecondDepth));
            chargeInstructions(kReuseInstructions);
        } else {
            vertex(first, kWork + kWorkFirst, kWork + kWorkFirstDepth);
        }
        vertex(second, kWork + kWorkSecond, kWork + kWorkSecondDepth);
        if ((flags & kEmitLine) && output + kLineSize <= kOutputSize) {
            int32_t line[4] = {ramWord24(kWork + kWorkFirst), ramWord24(kWork + kWorkFirst + 3),
                               ramWord24(kWork + kWorkSecond), ramWord24(kWork + kWorkSecond + 3)};
            if ((flags & kTopDown) && line[3] < line[1]) {
                std::swap(line[0], line[2]);
                std::swap(line[1], line[3]);
            }
            for (int i = 0; i < 4; ++i) {
                storeRamByte(kOutput + output + 2 * i, uint8_t(line[i]));
                storeRamByte(kOutput + output + 2 * i + 1, uint8_t(line[i] >> 8));
            }
            output += kLineSize;
            storeRamByte(kWork + kWorkOutput, uint8_t(output));
            storeRamByte(kWork + kWorkOutput + 1, uint8_t(output >> 8));
            chargeInstructions(kEmitInstructions);
        }
        storeRamByte(kWork + kWorkCount, --left);
    }
    keepProduct(multiply.last);
}

} // namespace KMRD
