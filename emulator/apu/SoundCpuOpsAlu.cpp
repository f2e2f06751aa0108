// Two-operand ALU instructions: OR, AND, EOR, CMP, ADC and SBC in all their addressing forms, and
// the CMP X / CMP Y forms.
#include "emulator/apu/SoundCpuAddressing.h"

namespace KMRD {

using namespace soundcpu;

// OR
void SoundCPU::op04() {
    // The ALU opcodes form a regular grid. The high nibble picks the operation: 0 OR, 2 AND, 4
    // EOR, 6 CMP, 8 ADC, A SBC. On those rows the low nibble picks the operand: 4 Direct, 5
    // Absolute, 6 IndexX, 7 DirectXIndirect, 8 Immediate, 9 dp,dp. The next row (1x, 3x, and so
    // on) holds the other forms: 4 DirectX, 5 AbsoluteX, 6 AbsoluteY, 7 DirectIndirectY, 8
    // dp,#imm, 9 (X),(Y).
    aluToA<0x04, OrOperation, Mode::Direct>(*this);
}
void SoundCPU::op05() {
    aluToA<0x05, OrOperation, Mode::Absolute>(*this);
}
void SoundCPU::op06() {
    aluToA<0x06, OrOperation, Mode::IndexX>(*this);
}
void SoundCPU::op07() {
    // The opcode argument repeats the handler's own opcode and ties it to its kSoundCpuCycleTable
    // entry. Row 0x gives 3 cycles for 0x04 and 0x06, 4 for 0x05, 6 for this DirectXIndirect form,
    // 2 for 0x08 and 6 for 0x09. A copied line left with the old opcode would charge another
    // instruction's time.
    aluToA<0x07, OrOperation, Mode::DirectXIndirect>(*this);
}
void SoundCPU::op08() {
    aluToA<0x08, OrOperation, Mode::Immediate>(*this);
}
void SoundCPU::op09() {
    // Both operands are dp addresses, so this form uses its own helper rather than aluToA; 0x09
    // costs 6 cycles.
    aluDirectDirect<0x09, OrOperation>(*this);
}
// Row 1x costs are DirectX 4 cycles, AbsoluteX 5, AbsoluteY 5, DirectIndirectY 6, and 5 each for
// dp,#imm and (X),(Y). Every ALU row in the table repeats the counts of its row type, so a CMP or
// SBC form costs the same as the OR form in the same column.
void SoundCPU::op14() {
    aluToA<0x14, OrOperation, Mode::DirectX>(*this);
}
void SoundCPU::op15() {
    aluToA<0x15, OrOperation, Mode::AbsoluteX>(*this);
}
void SoundCPU::op16() {
    aluToA<0x16, OrOperation, Mode::AbsoluteY>(*this);
}
void SoundCPU::op17() {
    aluToA<0x17, OrOperation, Mode::DirectIndirectY>(*this);
}
void SoundCPU::op18() {
    aluDirectImmediate<0x18, OrOperation>(*this);
}
void SoundCPU::op19() {
    // The (X),(Y) form also has a dedicated helper; 0x19 costs 5 cycles.
    aluIndexXIndexY<0x19, OrOperation>(*this);
}

// AND
void SoundCPU::op24() {
    aluToA<0x24, AndOperation, Mode::Direct>(*this);
}
void SoundCPU::op25() {
    aluToA<0x25, AndOperation, Mode::Absolute>(*this);
}
void SoundCPU::op26() {
    aluToA<0x26, AndOperation, Mode::IndexX>(*this);
}
void SoundCPU::op27() {
    aluToA<0x27, AndOperation, Mode::DirectXIndirect>(*this);
}
void SoundCPU::op28() {
    aluToA<0x28, AndOperation, Mode::Immediate>(*this);
}
void SoundCPU::op29() {
    aluDirectDirect<0x29, AndOperation>(*this);
}
void SoundCPU::op34() {
    aluToA<0x34, AndOperation, Mode::DirectX>(*this);
}
void SoundCPU::op35() {
    aluToA<0x35, AndOperation, Mode::AbsoluteX>(*this);
}
void SoundCPU::op36() {
    aluToA<0x36, AndOperation, Mode::AbsoluteY>(*this);
}
void SoundCPU::op37() {
    aluToA<0x37, AndOperation, Mode::DirectIndirectY>(*this);
}
void SoundCPU::op38() {
    aluDirectImmediate<0x38, AndOperation>(*this);
}
void SoundCPU::op39() {
    aluIndexXIndexY<0x39, AndOperation>(*this);
}

// EOR
void SoundCPU::op44() {
    aluToA<0x44, EorOperation, Mode::Direct>(*this);
}
void SoundCPU::op45() {
    aluToA<0x45, EorOperation, Mode::Absolute>(*this);
}
void SoundCPU::op46() {
    aluToA<0x46, EorOperation, Mode::IndexX>(*this);
}
void SoundCPU::op47() {
    aluToA<0x47, EorOperation, Mode::DirectXIndirect>(*this);
}
void SoundCPU::op48() {
    aluToA<0x48, EorOperation, Mode::Immediate>(*this);
}
void SoundCPU::op49() {
    aluDirectDirect<0x49, EorOperation>(*this);
}
void SoundCPU::op54() {
    aluToA<0x54, EorOperation, Mode::DirectX>(*this);
}
void SoundCPU::op55() {
    aluToA<0x55, EorOperation, Mode::AbsoluteX>(*this);
}
void SoundCPU::op56() {
    aluToA<0x56, EorOperation, Mode::AbsoluteY>(*this);
}
void SoundCPU::op57() {
    aluToA<0x57, EorOperation, Mode::DirectIndirectY>(*this);
}
void SoundCPU::op58() {
    aluDirectImmediate<0x58, EorOperation>(*this);
}
void SoundCPU::op59() {
    aluIndexXIndexY<0x59, EorOperation>(*this);
}

// CMP
void SoundCPU::op64() {
    // CMP uses the same grid and helpers as the other operations, and only the operation type
    // differs. Its counts match OR's slot for slot, for example 0x64 at 3 cycles and 0x79 at 5.
    aluToA<0x64, CmpOperation, Mode::Direct>(*this);
}
void SoundCPU::op65() {
    aluToA<0x65, CmpOperation, Mode::Absolute>(*this);
}
void SoundCPU::op66() {
    aluToA<0x66, CmpOperation, Mode::IndexX>(*this);
}
void SoundCPU::op67() {
    aluToA<0x67, CmpOperation, Mode::DirectXIndirect>(*this);
}
void SoundCPU::op68() {
    aluToA<0x68, CmpOperation, Mode::Immediate>(*this);
}
void SoundCPU::op69() {
    aluDirectDirect<0x69, CmpOperation>(*this);
}
void SoundCPU::op74() {
    aluToA<0x74, CmpOperation, Mode::DirectX>(*this);
}
void SoundCPU::op75() {
    aluToA<0x75, CmpOperation, Mode::AbsoluteX>(*this);
}
void SoundCPU::op76() {
    aluToA<0x76, CmpOperation, Mode::AbsoluteY>(*this);
}
void SoundCPU::op77() {
    aluToA<0x77, CmpOperation, Mode::DirectIndirectY>(*this);
}
void SoundCPU::op78() {
    aluDirectImmediate<0x78, CmpOperation>(*this);
}
void SoundCPU::op79() {
    aluIndexXIndexY<0x79, CmpOperation>(*this);
}

// ADC
void SoundCPU::op84() {
    aluToA<0x84, AdcOperation, Mode::Direct>(*this);
}
void SoundCPU::op85() {
    aluToA<0x85, AdcOperation, Mode::Absolute>(*this);
}
void SoundCPU::op86() {
    aluToA<0x86, AdcOperation, Mode::IndexX>(*this);
}
void SoundCPU::op87() {
    aluToA<0x87, AdcOperation, Mode::DirectXIndirect>(*this);
}
void SoundCPU::op88() {
    aluToA<0x88, AdcOperation, Mode::Immediate>(*this);
}
void SoundCPU::op89() {
    aluDirectDirect<0x89, AdcOperation>(*this);
}
void SoundCPU::op94() {
    aluToA<0x94, AdcOperation, Mode::DirectX>(*this);
}
void SoundCPU::op95() {
    aluToA<0x95, AdcOperation, Mode::AbsoluteX>(*this);
}
void SoundCPU::op96() {
    aluToA<0x96, AdcOperation, Mode::AbsoluteY>(*this);
}
void SoundCPU::op97() {
    aluToA<0x97, AdcOperation, Mode::DirectIndirectY>(*this);
}
void SoundCPU::op98() {
    aluDirectImmediate<0x98, AdcOperation>(*this);
}
void SoundCPU::op99() {
    aluIndexXIndexY<0x99, AdcOperation>(*this);
}

// SBC
void SoundCPU::opA4() {
    aluToA<0xA4, SbcOperation, Mode::Direct>(*this);
}
void SoundCPU::opA5() {
    aluToA<0xA5, SbcOperation, Mode::Absolute>(*this);
}
void SoundCPU::opA6() {
    aluToA<0xA6, SbcOperation, Mode::IndexX>(*this);
}
void SoundCPU::opA7() {
    aluToA<0xA7, SbcOperation, Mode::DirectXIndirect>(*this);
}
void SoundCPU::opA8() {
    aluToA<0xA8, SbcOperation, Mode::Immediate>(*this);
}
void SoundCPU::opA9() {
    aluDirectDirect<0xA9, SbcOperation>(*this);
}
void SoundCPU::opB4() {
    aluToA<0xB4, SbcOperation, Mode::DirectX>(*this);
}
void SoundCPU::opB5() {
    aluToA<0xB5, SbcOperation, Mode::AbsoluteX>(*this);
}
void SoundCPU::opB6() {
    aluToA<0xB6, SbcOperation, Mode::AbsoluteY>(*this);
}
void SoundCPU::opB7() {
    aluToA<0xB7, SbcOperation, Mode::DirectIndirectY>(*this);
}
void SoundCPU::opB8() {
    aluDirectImmediate<0xB8, SbcOperation>(*this);
}
void SoundCPU::opB9() {
    aluIndexXIndexY<0xB9, SbcOperation>(*this);
}

// CMP X / CMP Y
void SoundCPU::op1E() {
    // The compare-register opcodes sit outside the grid, so each handler spells out its mode. For
    // X the opcodes are 0x1E Absolute, 0x3E Direct and 0xC8 Immediate; for Y, 0x5E, 0x7E and 0xAD
    // in the same order. Their counts follow the mode: 4, 3 and 2 cycles.
    compareRegister<0x1E, Register::X, Mode::Absolute>(*this);
}
void SoundCPU::op3E() {
    compareRegister<0x3E, Register::X, Mode::Direct>(*this);
}
void SoundCPU::opC8() {
    compareRegister<0xC8, Register::X, Mode::Immediate>(*this);
}
void SoundCPU::op5E() {
    compareRegister<0x5E, Register::Y, Mode::Absolute>(*this);
}
void SoundCPU::op7E() {
    compareRegister<0x7E, Register::Y, Mode::Direct>(*this);
}
// Only the Register argument chooses the register. A copy that kept Register::X here would compare
// X while still charging 0xAD's 2 cycles.
void SoundCPU::opAD() {
    compareRegister<0xAD, Register::Y, Mode::Immediate>(*this);
}

} // namespace KMRD
