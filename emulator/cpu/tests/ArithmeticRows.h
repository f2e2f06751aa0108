#pragma once
// The ADC and SBC opcode rows on the common layout, shared by the opcode table and the check of
// every opcode against the arithmetic members.

#include <vector>

#include "emulator/cpu/tests/AluLayout.h"

namespace KMRD::test::alu {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// The static is built once, so repeated calls return the same object and callers may take
// iterators from separate calls.
inline const std::vector<OpcodeRow>& adcRows() {
    static const std::vector<OpcodeRow> rows = {
        ALU_ROW(69, "ADC #", Immediate, Unchanged),
        ALU_ROW(65, "ADC d", Direct, Operand),
        ALU_ROW(75, "ADC d,x", DirectX, Operand),
        ALU_ROW(63, "ADC d,s", StackRelative, Operand),
        ALU_ROW(72, "ADC (d)", DirectIndirect, PointerHigh),
        ALU_ROW(61, "ADC (d,x)", DirectXIndirect, PointerHigh),
        ALU_ROW(71, "ADC (d),y", DirectIndirectY, PointerHigh),
        ALU_ROW(67, "ADC [d]", DirectIndirectLong, PointerBank),
        ALU_ROW(77, "ADC [d],y", DirectIndirectLongY, PointerBank),
        ALU_ROW(73, "ADC (d,s),y", StackRelativeIndirectY, PointerHigh),
        ALU_ROW(6D, "ADC a", Absolute, OperandHigh),
        ALU_ROW(7D, "ADC a,x", AbsoluteX, OperandHigh),
        ALU_ROW(79, "ADC a,y", AbsoluteY, OperandHigh),
        ALU_ROW(6F, "ADC al", Long, OperandBank),
        ALU_ROW(7F, "ADC al,x", LongX, OperandBank),
    };
    // The tables are returned by const reference; callers that need to extend the list copy it
    // first, as the every-opcode test does.
    return rows;
}

inline const std::vector<OpcodeRow>& sbcRows() {
    static const std::vector<OpcodeRow> rows = {
        ALU_ROW(E9, "SBC #", Immediate, Unchanged),
        ALU_ROW(E5, "SBC d", Direct, Operand),
        ALU_ROW(F5, "SBC d,x", DirectX, Operand),
        ALU_ROW(E3, "SBC d,s", StackRelative, Operand),
        ALU_ROW(F2, "SBC (d)", DirectIndirect, PointerHigh),
        ALU_ROW(E1, "SBC (d,x)", DirectXIndirect, PointerHigh),
        ALU_ROW(F1, "SBC (d),y", DirectIndirectY, PointerHigh),
        ALU_ROW(E7, "SBC [d]", DirectIndirectLong, PointerBank),
        ALU_ROW(F7, "SBC [d],y", DirectIndirectLongY, PointerBank),
        ALU_ROW(F3, "SBC (d,s),y", StackRelativeIndirectY, PointerHigh),
        ALU_ROW(ED, "SBC a", Absolute, OperandHigh),
        ALU_ROW(FD, "SBC a,x", AbsoluteX, OperandHigh),
        ALU_ROW(F9, "SBC a,y", AbsoluteY, OperandHigh),
        ALU_ROW(EF, "SBC al", Long, OperandBank),
        ALU_ROW(FF, "SBC al,x", LongX, OperandBank),
    };
    return rows;
}

#pragma GCC diagnostic pop

}  // namespace KMRD::test::alu
