// The $7F40 coprocessor's instruction table: the operation of each opcode (Instructions.cpp). The
// no-operations are exec00; an operation shared by a group of opcodes carries its first opcode's name.
#include "emulator/coprocessors/Coprocessor7F40.h"

namespace KMRD {

// clang-format off
const Coprocessor7F40::Instruction Coprocessor7F40::s_instructionDispatch[256] = {
    // 0x00-0x0F
    &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00,
    &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00,
    &Coprocessor7F40::exec08, &Coprocessor7F40::exec08, &Coprocessor7F40::exec08, &Coprocessor7F40::exec08,
    &Coprocessor7F40::exec08, &Coprocessor7F40::exec08, &Coprocessor7F40::exec08, &Coprocessor7F40::exec08,
    // 0x10-0x1F
    &Coprocessor7F40::exec08, &Coprocessor7F40::exec08, &Coprocessor7F40::exec08, &Coprocessor7F40::exec08,
    &Coprocessor7F40::exec08, &Coprocessor7F40::exec08, &Coprocessor7F40::exec08, &Coprocessor7F40::exec08,
    &Coprocessor7F40::exec08, &Coprocessor7F40::exec08, &Coprocessor7F40::exec08, &Coprocessor7F40::exec08,
    &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00,
    // 0x20-0x2F
    &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00,
    &Coprocessor7F40::exec24, &Coprocessor7F40::exec24, &Coprocessor7F40::exec24, &Coprocessor7F40::exec24,
    &Coprocessor7F40::exec28, &Coprocessor7F40::exec28, &Coprocessor7F40::exec28, &Coprocessor7F40::exec28,
    &Coprocessor7F40::exec28, &Coprocessor7F40::exec28, &Coprocessor7F40::exec28, &Coprocessor7F40::exec28,
    // 0x30-0x3F
    &Coprocessor7F40::exec28, &Coprocessor7F40::exec28, &Coprocessor7F40::exec28, &Coprocessor7F40::exec28,
    &Coprocessor7F40::exec28, &Coprocessor7F40::exec28, &Coprocessor7F40::exec28, &Coprocessor7F40::exec28,
    &Coprocessor7F40::exec28, &Coprocessor7F40::exec28, &Coprocessor7F40::exec28, &Coprocessor7F40::exec28,
    &Coprocessor7F40::exec3C, &Coprocessor7F40::exec3C, &Coprocessor7F40::exec3C, &Coprocessor7F40::exec3C,
    // 0x40-0x4F
    &Coprocessor7F40::exec40, &Coprocessor7F40::exec40, &Coprocessor7F40::exec40, &Coprocessor7F40::exec40,
    &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00,
    &Coprocessor7F40::exec48, &Coprocessor7F40::exec48, &Coprocessor7F40::exec48, &Coprocessor7F40::exec48,
    &Coprocessor7F40::exec4C, &Coprocessor7F40::exec4C, &Coprocessor7F40::exec4C, &Coprocessor7F40::exec4C,
    // 0x50-0x5F
    &Coprocessor7F40::exec50, &Coprocessor7F40::exec50, &Coprocessor7F40::exec50, &Coprocessor7F40::exec50,
    &Coprocessor7F40::exec54, &Coprocessor7F40::exec54, &Coprocessor7F40::exec54, &Coprocessor7F40::exec54,
    &Coprocessor7F40::exec58, &Coprocessor7F40::exec59, &Coprocessor7F40::exec5A, &Coprocessor7F40::exec58,
    &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00,
    // 0x60-0x6F
    &Coprocessor7F40::exec60, &Coprocessor7F40::exec61, &Coprocessor7F40::exec62, &Coprocessor7F40::exec63,
    &Coprocessor7F40::exec64, &Coprocessor7F40::exec65, &Coprocessor7F40::exec66, &Coprocessor7F40::exec67,
    &Coprocessor7F40::exec68, &Coprocessor7F40::exec68, &Coprocessor7F40::exec68, &Coprocessor7F40::exec00,
    &Coprocessor7F40::exec6C, &Coprocessor7F40::exec6C, &Coprocessor7F40::exec6C, &Coprocessor7F40::exec00,
    // 0x70-0x7F
    &Coprocessor7F40::exec70, &Coprocessor7F40::exec70, &Coprocessor7F40::exec70, &Coprocessor7F40::exec70,
    &Coprocessor7F40::exec74, &Coprocessor7F40::exec74, &Coprocessor7F40::exec74, &Coprocessor7F40::exec74,
    &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00,
    &Coprocessor7F40::exec7C, &Coprocessor7F40::exec7D, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00,
    // 0x80-0x8F
    &Coprocessor7F40::exec80, &Coprocessor7F40::exec80, &Coprocessor7F40::exec80, &Coprocessor7F40::exec80,
    &Coprocessor7F40::exec84, &Coprocessor7F40::exec84, &Coprocessor7F40::exec84, &Coprocessor7F40::exec84,
    &Coprocessor7F40::exec88, &Coprocessor7F40::exec88, &Coprocessor7F40::exec88, &Coprocessor7F40::exec88,
    &Coprocessor7F40::exec8C, &Coprocessor7F40::exec8C, &Coprocessor7F40::exec8C, &Coprocessor7F40::exec8C,
    // 0x90-0x9F
    &Coprocessor7F40::exec90, &Coprocessor7F40::exec90, &Coprocessor7F40::exec90, &Coprocessor7F40::exec90,
    &Coprocessor7F40::exec94, &Coprocessor7F40::exec94, &Coprocessor7F40::exec94, &Coprocessor7F40::exec94,
    &Coprocessor7F40::exec98, &Coprocessor7F40::exec98, &Coprocessor7F40::exec98, &Coprocessor7F40::exec98,
    &Coprocessor7F40::exec9C, &Coprocessor7F40::exec9C, &Coprocessor7F40::exec9C, &Coprocessor7F40::exec9C,
    // 0xA0-0xAF
    &Coprocessor7F40::execA0, &Coprocessor7F40::execA0, &Coprocessor7F40::execA0, &Coprocessor7F40::execA0,
    &Coprocessor7F40::execA4, &Coprocessor7F40::execA4, &Coprocessor7F40::execA4, &Coprocessor7F40::execA4,
    &Coprocessor7F40::execA8, &Coprocessor7F40::execA8, &Coprocessor7F40::execA8, &Coprocessor7F40::execA8,
    &Coprocessor7F40::execAC, &Coprocessor7F40::execAC, &Coprocessor7F40::execAC, &Coprocessor7F40::execAC,
    // 0xB0-0xBF
    &Coprocessor7F40::execB0, &Coprocessor7F40::execB0, &Coprocessor7F40::execB0, &Coprocessor7F40::execB0,
    &Coprocessor7F40::execB4, &Coprocessor7F40::execB4, &Coprocessor7F40::execB4, &Coprocessor7F40::execB4,
    &Coprocessor7F40::execB8, &Coprocessor7F40::execB8, &Coprocessor7F40::execB8, &Coprocessor7F40::execB8,
    &Coprocessor7F40::execBC, &Coprocessor7F40::execBC, &Coprocessor7F40::execBC, &Coprocessor7F40::execBC,
    // 0xC0-0xCF
    &Coprocessor7F40::execC0, &Coprocessor7F40::execC0, &Coprocessor7F40::execC0, &Coprocessor7F40::execC0,
    &Coprocessor7F40::execC4, &Coprocessor7F40::execC4, &Coprocessor7F40::execC4, &Coprocessor7F40::execC4,
    &Coprocessor7F40::execC0, &Coprocessor7F40::execC0, &Coprocessor7F40::execC0, &Coprocessor7F40::execC0,
    &Coprocessor7F40::execC4, &Coprocessor7F40::execC4, &Coprocessor7F40::execC4, &Coprocessor7F40::execC4,
    // 0xD0-0xDF
    &Coprocessor7F40::execC0, &Coprocessor7F40::execC0, &Coprocessor7F40::execC0, &Coprocessor7F40::execC0,
    &Coprocessor7F40::execC4, &Coprocessor7F40::execC4, &Coprocessor7F40::execC4, &Coprocessor7F40::execC4,
    &Coprocessor7F40::execC0, &Coprocessor7F40::execC0, &Coprocessor7F40::execC0, &Coprocessor7F40::execC0,
    &Coprocessor7F40::execC4, &Coprocessor7F40::execC4, &Coprocessor7F40::execC4, &Coprocessor7F40::execC4,
    // 0xE0-0xEF
    &Coprocessor7F40::execE0, &Coprocessor7F40::execE1, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00,
    &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00,
    &Coprocessor7F40::execE8, &Coprocessor7F40::execE8, &Coprocessor7F40::execE8, &Coprocessor7F40::exec00,
    &Coprocessor7F40::execEC, &Coprocessor7F40::execEC, &Coprocessor7F40::execEC, &Coprocessor7F40::exec00,
    // 0xF0-0xFF
    &Coprocessor7F40::execF0, &Coprocessor7F40::execF0, &Coprocessor7F40::execF0, &Coprocessor7F40::execF0,
    &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00, &Coprocessor7F40::exec00,
    &Coprocessor7F40::execF8, &Coprocessor7F40::execF8, &Coprocessor7F40::execF8, &Coprocessor7F40::execF8,
    &Coprocessor7F40::execFC, &Coprocessor7F40::execFC, &Coprocessor7F40::execFC, &Coprocessor7F40::execFC,
};
// clang-format on

}  // namespace KMRD
