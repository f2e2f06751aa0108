// A longer sound-CPU program run to completion: it builds 256 bytes with MUL, ADDW and DIV, then
// computes their CRC-8 (polynomial $07) with a subroutine, loops, PUSH/POP and word operations. The
// test computes the same value in C++.
#include <gtest/gtest.h>

#include <array>

#include "emulator/apu/tests/spc700_machine.h"

namespace spc700test {
namespace {

constexpr uint16_t kProgram = 0x0400;
constexpr uint16_t kData = 0x0300;
constexpr uint8_t kCrc = 0x00;      // result
constexpr uint8_t kPointer = 0x02;  // word: next data byte
constexpr uint8_t kConstant = 0x04; // word: $1234
constexpr uint8_t kCounter = 0x06;
constexpr uint8_t kScratch = 0x07;
constexpr uint8_t kMultiplier = 37;
constexpr uint8_t kDivisor = 200;

Encoder crcProgram() {
    Encoder program(kProgram);
    program.emit("MOV A,#imm", {0x34})
        .emit("MOV Y,#imm", {0x12})
        .emit("MOVW dp,YA", {kConstant})
        // data[i] = (i * 37 + $1234) / 200 XOR (i * 37 + $1234) mod 200, i = 0..255
        .emit("MOV X,#imm", {0x00})
        .label("fill")
        .emit("MOV A,X")
        .emit("MOV Y,#imm", {kMultiplier})
        .emit("MUL YA")
        .emit("ADDW YA,dp", {kConstant})
        .emit("PUSH X")
        .emit("MOV X,#imm", {kDivisor})
        .emit("DIV YA,X")
        .emit("POP X")
        .emit("MOV dp,Y", {kScratch})
        .emit("EOR A,dp", {kScratch})
        .emit("MOV !abs+X,A", {kData})
        .emit("INC X")
        .emit("BNE rel", {"fill"})
        // crc = 0; pointer = data; 256 bytes through [pointer]+Y with Y = 0
        .emit("MOV dp,#imm", {kCrc, 0x00})
        .emit("MOV A,#imm", {kData & 0xFF})
        .emit("MOV Y,#imm", {kData >> 8})
        .emit("MOVW dp,YA", {kPointer})
        .emit("MOV dp,#imm", {kCounter, 0x00})
        .label("next")
        .emit("MOV Y,#imm", {0x00})
        .emit("MOV A,[dp]+Y", {kPointer})
        .emit("CALL !abs", {"update"})
        .emit("INCW dp", {kPointer})
        .emit("DBNZ dp,rel", {kCounter, "next"})
        .label("done")
        .emit("BRA rel", {"done"})
        // crc = crc8(crc ^ A), most significant bit first
        .label("update")
        .emit("EOR A,dp", {kCrc})
        .emit("MOV Y,#imm", {8})
        .label("bit")
        .emit("ASL A")
        .emit("BCC rel", {"shifted"})
        .emit("EOR A,#imm", {0x07})
        .label("shifted")
        .emit("DBNZ Y,rel", {"bit"})
        .emit("MOV dp,A", {kCrc})
        .emit("RET");
    return program;
}

uint8_t expectedCrc() {
    std::array<uint8_t, 256> data{};
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned value = i * kMultiplier + 0x1234;
        data[i] = uint8_t((value / kDivisor) ^ (value % kDivisor));
    }
    uint8_t crc = 0;
    for (uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = uint8_t(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

TEST(spc700_program, crc8_over_256_generated_bytes) {
    Machine machine;
    const Encoder program = crcProgram();
    machine.loadProgram(program);
    const uint16_t done = program.addressOf("done");
    int executed = 0;
    while (machine.cpu.pc != done && executed < 200000) {
        machine.step();
        ++executed;
    }
    ASSERT_EQ(machine.cpu.pc, done) << "the program did not finish";
    EXPECT_EQ(machine.cpu.ram[kCrc], expectedCrc()) << "after " << executed << " instructions";
    EXPECT_EQ(machine.cpu.sp, 0xEF) << "calls and pushes are balanced";
    EXPECT_EQ(machine.cpu.ram[kPointer] | machine.cpu.ram[kPointer + 1] << 8, kData + 256);
}

} // namespace
} // namespace spc700test
