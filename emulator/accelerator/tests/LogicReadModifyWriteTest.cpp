// The accelerator's AND, ORA and EOR and its read-modify-write instructions through the real opcode
// table: the worked cases of each family as a table, with their charges and the byte left latched.

#include <string>

#include "emulator/accelerator/tests/KX1Harness.h"

namespace KMRD::test {
namespace {

using kx1harness::kIo;
using kx1harness::kIoTime;
using kx1harness::kPage;
using kx1harness::kRegisterPage;

constexpr uint8_t C = kFlagC, Z = kFlagZ, V = kFlagV, N = kFlagN;

using Kx1Logic = Kx1Harness;

TEST_F(Kx1Logic, WorkedCases) {
    constexpr int32_t kSlowPage = 100, kOtherPage = 7;
    // clang-format off
    runCases({
        {.name = "AND #$00 in row 2: B kept", .row = 2, .before = {.a = 0x12FF, .p = N}, .code = {0x29, 0x00},
         .after = {.a = 0x1200, .p = Z}, .cycles = 2 * kPage},
        {.name = "AND # in row 1 reads two operand bytes", .row = 1, .before = {.a = 0x12FF},
         .code = {0x29, 0x00, 0x00}, .after = {.a = 0x0000, .p = Z}, .cycles = 3 * kPage},
        {.name = "EOR #$8000 in row 3: C and V kept", .row = 3, .before = {.a = 0x0001, .p = C | V | Z},
         .code = {0x49, 0x00, 0x80}, .after = {.a = 0x8001, .p = C | V | N}, .cycles = 3 * kPage},
        // dp,X onto the unmapped $00:4010: the data read returns the latch ORA set and AND left alone.
        {.name = "ORA $10,X latches $10 before its read", .row = 0, .before = {.a = 0x0001, .x = 0x4000},
         .code = {0x15, 0x10}, .after = {.a = 0x0011, .openBus = 0x10},
         .cycles = 2 * kPage + kIoTime + kRegisterPage},
        {.name = "AND $10,X reads the earlier latch", .row = 0, .before = {.a = 0x00FF, .x = 0x4000},
         .code = {0x35, 0x10}, .after = {.a = 0x00EE, .p = N}, .cycles = 2 * kPage + kIoTime + kRegisterPage},
        {.name = "AND ($10) latches the pointer's high byte", .row = 2, .before = {.a = 0x00FF, .dbr = 0x7E},
         .code = {0x32, 0x10}, .memory = {{0x000010, 0x00}, {0x000011, 0x90}, {0x7E9000, 0x0F}},
         .after = {.a = 0x000F, .openBus = 0x90}, .cycles = 5 * kPage},
        {.name = "EOR ($10) latches the pointer's high byte", .row = 2, .before = {.a = 0x00FF, .dbr = 0x7E},
         .code = {0x52, 0x10}, .memory = {{0x000010, 0x00}, {0x000011, 0x90}, {0x7E9000, 0x0F}},
         .after = {.a = 0x00F0, .p = N, .openBus = 0x90}, .cycles = 5 * kPage},
        {.name = "ORA ($10) latches $10", .row = 2, .before = {.a = 0x0080, .dbr = 0x7E},
         .code = {0x12, 0x10}, .memory = {{0x000010, 0x00}, {0x000011, 0x90}, {0x7E9000, 0x0F}},
         .after = {.a = 0x008F, .p = N, .openBus = 0x10}, .cycles = 5 * kPage},
        {.name = "EOR $FFFF,X leaves the data bank: one io", .row = 2, .before = {.a = 0x00F0, .x = 0x0001, .dbr = 0x7E},
         .code = {0x5D, 0xFF, 0xFF}, .memory = {{0x7F0000, 0x0F}, {0x7E0000, 0xF0}},
         .after = {.a = 0x00FF, .p = N, .openBus = 0xFF}, .cycles = 4 * kPage + kIo},
        {.name = "EOR $12FF,X crosses a page only: no index time", .row = 2,
         .before = {.a = 0x00F0, .x = 0x0001, .dbr = 0x7E}, .code = {0x5D, 0xFF, 0x12},
         .memory = {{0x7E1300, 0xF0}}, .after = {.a = 0x0000, .p = Z, .openBus = 0x12}, .cycles = 4 * kPage},
        {.name = "AND $FF 16-bit with D = $FF00: the high byte from $01:0000", .row = 1,
         .before = {.a = 0xFFFF, .d = 0xFF00}, .code = {0x25, 0xFF}, .memory = {{0x00FFFF, 0x34}, {0x010000, 0x12}},
         .times = {{0x00F000, kSlowPage}, {0x010000, kOtherPage}}, .after = {.a = 0x1234, .openBus = 0xFF},
         .cycles = 2 * kPage + 2 * kSlowPage},
        {.name = "ORA [$10],Y carries into the next bank", .row = 0, .before = {.a = 0x0001, .y = 0x0020},
         .code = {0x17, 0x10}, .memory = {{0x000010, 0xF0}, {0x000011, 0xFF}, {0x000012, 0x12}, {0x130010, 0x40}},
         .after = {.a = 0x0041, .openBus = 0x12}, .cycles = 6 * kPage},
        {.name = "ORA ($10),Y stays in the data bank", .row = 0, .before = {.a = 0x0001, .y = 0x0020, .dbr = 0x7E},
         .code = {0x11, 0x10}, .memory = {{0x000010, 0xF0}, {0x000011, 0xFF}, {0x7E0010, 0x40}, {0x7F0010, 0x08}},
         .after = {.a = 0x0041, .openBus = 0xFF}, .cycles = 5 * kPage},
        // $2300 is the main CPU's status register (zero here); $2100, on the same page, is open bus.
        {.name = "ORA $2300 reads the register", .row = 2, .code = {0x0D, 0x00, 0x23},
         .after = {.p = Z, .openBus = 0x23}, .cycles = 3 * kPage + kRegisterPage},
        {.name = "ORA $2100 reads open bus", .row = 2, .code = {0x0D, 0x00, 0x21},
         .after = {.a = 0x0021, .openBus = 0x21}, .cycles = 3 * kPage + kRegisterPage},
    });
    // clang-format on
}

using Kx1ReadModifyWrite = Kx1Harness;

TEST_F(Kx1ReadModifyWrite, WorkedCases) {
    constexpr int32_t kSlowPage = 100, kOtherPage = 7;
    // dp with D = 0: the opcode, d, the modify step in the main CPU's time (or io for ROL), the data.
    constexpr int32_t kDirect8 = 3 * kPage + kIoTime, kRotateDirect8 = 3 * kPage + kIo;
    // clang-format off
    runCases({
        {.name = "INC $10 on $FF: Z, C kept", .row = 2, .before = {.p = C | N}, .code = {0xE6, 0x10},
         .memory = {{0x000010, 0xFF}}, .after = {.p = C | Z, .openBus = 0x10}, .expectMemory = {{0x000010, 0x00}},
         .cycles = kDirect8},
        {.name = "DEC $10 on $00: N", .row = 2, .before = {.p = Z}, .code = {0xC6, 0x10},
         .memory = {{0x000010, 0x00}}, .after = {.p = N, .openBus = 0x10}, .expectMemory = {{0x000010, 0xFF}},
         .cycles = kDirect8},
        {.name = "ASL $FF 16-bit with D = $FF00: the word across $00:FFFF", .row = 1,
         .before = {.d = 0xFF00, .p = N | Z}, .code = {0x06, 0xFF}, .memory = {{0x00FFFF, 0x01}, {0x010000, 0x80}},
         .times = {{0x00F000, kSlowPage}, {0x010000, kOtherPage}}, .after = {.p = C, .openBus = 0xFF},
         .expectMemory = {{0x00FFFF, 0x02}, {0x010000, 0x00}}, .cycles = 2 * kPage + kIoTime + 2 * kSlowPage},
        // Both register reads of $2200/$2201 give open bus ($22 from the operand), so $2223 goes back:
        // $23 holds the accelerator with message 3, $22 enables the conversion IRQ ($20).
        {.name = "INC $2200 16-bit: two register reads, then two register writes", .row = 1,
         .code = {0xEE, 0x00, 0x22}, .after = {.openBus = 0x22}, .cycles = 3 * kPage + kIo + 2 * kRegisterPage,
         .check = [](const KX1& k) -> std::string {
             if (k.held != 1 || (k.kx1Status & 0x0F) != 3 || k.cpuIrqEnable != 0x20)
                 return "held " + std::to_string(k.held) + " message " + std::to_string(k.kx1Status & 0x0F) +
                        " cpuIrqEnable " + std::to_string(k.cpuIrqEnable) + ", expected 1, 3 and 32";
             return {};
         }},
        {.name = "ASL $FF 16-bit at the last I-RAM byte: the high byte is open bus and dropped", .row = 1,
         .before = {.d = 0x3700}, .code = {0x06, 0xFF}, .memory = {{0x0037FF, 0x81}, {0x003000, 0x11}},
         .kinds = {{0x003000, kPageAcceleratorIram}}, .after = {.p = C | N, .openBus = 0xFF},
         .expectMemory = {{0x0037FF, 0x02}, {0x003000, 0x11}}, .cycles = 2 * kPage + kIoTime + 2 * kRegisterPage},
        {.name = "TSB $10: Z from $F0 AND $0F, N and C kept", .row = 2, .before = {.a = 0x000F, .p = N | C},
         .code = {0x04, 0x10}, .memory = {{0x000010, 0xF0}}, .after = {.p = N | C | Z, .openBus = 0x10},
         .expectMemory = {{0x000010, 0xFF}}, .cycles = kDirect8},
        {.name = "TRB $1234 16-bit", .row = 1, .before = {.a = 0x8000, .dbr = 0x7E, .p = Z},
         .code = {0x1C, 0x34, 0x12}, .memory = {{0x7E1234, 0x01}, {0x7E1235, 0x80}}, .after = {.p = 0, .openBus = 0x12},
         .expectMemory = {{0x7E1234, 0x01}, {0x7E1235, 0x00}}, .cycles = 5 * kPage + kIo},
        {.name = "ROL $10 with C on $80: the modify step in io", .row = 2, .before = {.p = C | N},
         .code = {0x26, 0x10}, .memory = {{0x000010, 0x80}}, .after = {.p = C, .openBus = 0x10},
         .expectMemory = {{0x000010, 0x01}}, .cycles = kRotateDirect8},
        {.name = "ASL $10: the modify step in the main CPU's time", .row = 2, .code = {0x06, 0x10},
         .memory = {{0x000010, 0x40}}, .after = {.p = N, .openBus = 0x10}, .expectMemory = {{0x000010, 0x80}},
         .cycles = kDirect8},
        {.name = "ROR A 16-bit of $0001", .row = 1, .before = {.a = 0x0001}, .code = {0x6A},
         .after = {.a = 0x0000, .p = C | Z}, .cycles = kPage + kIo},
        {.name = "ROR A 8-bit with C: into bit 7, B kept", .row = 0, .before = {.a = 0x5502, .p = C}, .code = {0x6A},
         .after = {.a = 0x5581, .p = N}, .cycles = kPage + kIo},
        {.name = "LSR A 8-bit clears N", .row = 2, .before = {.a = 0x80FF, .p = N}, .code = {0x4A},
         .after = {.a = 0x807F, .p = C}, .cycles = kPage + kIo},
        {.name = "LSR A 16-bit clears N", .row = 3, .before = {.a = 0xFFFE, .p = N | C}, .code = {0x4A},
         .after = {.a = 0x7FFF, .p = 0}, .cycles = kPage + kIo},
        {.name = "DEC A in row 2 keeps B", .row = 2, .before = {.a = 0x1200}, .code = {0x3A},
         .after = {.a = 0x12FF, .p = N}, .cycles = kPage + kIo},
        {.name = "INC A 16-bit, the latch unchanged", .row = 1, .before = {.a = 0x7FFF}, .code = {0x1A},
         .after = {.a = 0x8000, .p = N}, .cycles = kPage + kIo},
        {.name = "INX in row 2 wraps to 0", .row = 2, .before = {.x = 0x00FF}, .code = {0xE8},
         .after = {.x = 0x0000, .p = Z}, .cycles = kPage + kIo},
        {.name = "INX in row 0 carries into the high byte", .row = 0, .before = {.x = 0x00FF, .p = Z}, .code = {0xE8},
         .after = {.x = 0x0100, .p = 0}, .cycles = kPage + kIo},
        {.name = "DEY in row 3", .row = 3, .before = {.y = 0x0000}, .code = {0x88},
         .after = {.y = 0x00FF, .p = N}, .cycles = kPage + kIo},
        {.name = "DEX in row 1", .row = 1, .before = {.x = 0x0001}, .code = {0xCA},
         .after = {.x = 0x0000, .p = Z}, .cycles = kPage + kIo},
        {.name = "INY in row 1", .row = 1, .before = {.y = 0xFFFF}, .code = {0xC8},
         .after = {.y = 0x0000, .p = Z}, .cycles = kPage + kIo},
        {.name = "ASL $FFFF,X leaves the data bank: io twice", .row = 2, .before = {.x = 0x0001, .dbr = 0x7E},
         .code = {0x1E, 0xFF, 0xFF}, .memory = {{0x7F0000, 0x40}, {0x7E0000, 0x01}}, .after = {.p = N, .openBus = 0xFF},
         .expectMemory = {{0x7F0000, 0x80}, {0x7E0000, 0x01}}, .cycles = 4 * kPage + 2 * kIo},
        {.name = "ASL $12FF,X: io once", .row = 2, .before = {.x = 0x0001, .dbr = 0x7E},
         .code = {0x1E, 0xFF, 0x12}, .memory = {{0x7E1300, 0x81}}, .after = {.p = C, .openBus = 0x12},
         .expectMemory = {{0x7E1300, 0x02}}, .cycles = 4 * kPage + kIo},
        {.name = "INC $1234 latches $12", .row = 2, .before = {.dbr = 0x7E}, .code = {0xEE, 0x34, 0x12},
         .memory = {{0x7E1234, 0x41}}, .after = {.p = 0, .openBus = 0x12}, .expectMemory = {{0x7E1234, 0x42}},
         .cycles = 4 * kPage + kIo},
        {.name = "INC $10,X latches $10", .row = 2, .before = {.x = 0x0002}, .code = {0xF6, 0x10},
         .memory = {{0x000012, 0x7F}}, .after = {.p = N, .openBus = 0x10}, .expectMemory = {{0x000012, 0x80}},
         .cycles = 3 * kPage + kIoTime + kIo},
        {.name = "DEC $1234,X 16-bit", .row = 1, .before = {.x = 0x0001, .dbr = 0x7E}, .code = {0xDE, 0x34, 0x12},
         .memory = {{0x7E1235, 0x00}, {0x7E1236, 0x00}}, .after = {.p = N, .openBus = 0x12},
         .expectMemory = {{0x7E1235, 0xFF}, {0x7E1236, 0xFF}}, .cycles = 5 * kPage + kIo},
        {.name = "ROR $10,X 16-bit with C", .row = 3, .before = {.x = 0x0001, .p = C}, .code = {0x76, 0x10},
         .memory = {{0x000011, 0x02}, {0x000012, 0x00}}, .after = {.p = N, .openBus = 0x10},
         .expectMemory = {{0x000011, 0x01}, {0x000012, 0x80}}, .cycles = 4 * kPage + kIoTime + kIo},
        {.name = "LSR $1234 16-bit", .row = 1, .before = {.dbr = 0x7E, .p = N}, .code = {0x4E, 0x34, 0x12},
         .memory = {{0x7E1234, 0x01}, {0x7E1235, 0x00}}, .after = {.p = C | Z, .openBus = 0x12},
         .expectMemory = {{0x7E1234, 0x00}, {0x7E1235, 0x00}}, .cycles = 5 * kPage + kIo},
    });
    // clang-format on
}

}  // namespace
}  // namespace KMRD::test
