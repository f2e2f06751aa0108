// ADC, SBC, CMP, AND, OR and EOR through every addressing form give the same result and flags as a
// plain reference model of the flag rules, for the same operands. Catches slips in the inlined forms.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "emulator/apu/tests/spc700_machine.h"

namespace spc700test {
namespace {

using KMRD::SoundCPU;

struct Outcome {
    uint8_t result;
    uint8_t psw;
};

// The flag rules of each class, written out plainly.
Outcome reference(const std::string& operation, uint8_t a, uint8_t b, uint8_t psw) {
    const bool carry = psw & SoundCPU::kFlagC;
    unsigned result = 0;
    uint8_t flags = psw;
    // Clears or sets one flag and leaves every other bit of the incoming psw as given, so flags an
    // operation does not touch pass through to the expected value.
    auto setIf = [&](uint8_t flag, bool set) { flags = uint8_t(set ? flags | flag : flags & ~flag); };
    if (operation == "OR") result = a | b;
    if (operation == "AND") result = a & b;
    if (operation == "EOR") result = a ^ b;
    if (operation == "ADC") {
        // For example, a=0x7F, b=0x01 and carry clear give sum 0x80: C clear, V set because both
        // operands were positive and the result is negative, and H set because 0x7F^0x01^0x80 has
        // bit 4 set.
        const unsigned sum = a + b + (carry ? 1 : 0);
        setIf(SoundCPU::kFlagC, sum > 0xFF);
        setIf(SoundCPU::kFlagV, (a ^ sum) & (b ^ sum) & 0x80);
        setIf(SoundCPU::kFlagH, (a ^ b ^ sum) & 0x10);
        result = sum & 0xFF;
    }
    if (operation == "SBC") {
        // Borrow is the inverse of carry; a=0x00, b=0x01 with carry set gives -1, so C clears and
        // the result is 0xFF.
        const int difference = int(a) - int(b) - (carry ? 0 : 1);
        // Masking keeps a negative difference in two's complement, so the bit 7 and bit 4 tests
        // below still see the borrowed bits.
        const unsigned r = unsigned(difference) & 0xFFFF;
        setIf(SoundCPU::kFlagC, difference >= 0);
        setIf(SoundCPU::kFlagV, (a ^ b) & (a ^ r) & 0x80);
        // H is the inverse of a borrow out of bit 3, so it is set when bit 4 shows no borrow.
        setIf(SoundCPU::kFlagH, !((a ^ b ^ r) & 0x10));
        result = r & 0xFF;
    }
    // CMP ignores the incoming carry, keeps V and H, and reports a as its result because nothing
    // is written.
    if (operation == "CMP") {
        const int difference = int(a) - int(b);
        setIf(SoundCPU::kFlagC, difference >= 0);
        setIf(SoundCPU::kFlagZ, (difference & 0xFF) == 0);
        setIf(SoundCPU::kFlagN, difference & 0x80);
        return {a, flags};
    }
    // Logic operations reach here with C, V and H unchanged; only Z and N follow the 8-bit result.
    setIf(SoundCPU::kFlagZ, result == 0);
    setIf(SoundCPU::kFlagN, result & 0x80);
    return {uint8_t(result), flags};
}

// One addressing form: where a and b go, which instruction runs, and where the result lands.
struct Form {
    const char* operands; // as in the opcode table after the mnemonic
    // True when the first operand is memory: the result lands at kResultAddress and A must stay as
    // it was.
    bool resultInMemory;
};

const Form kForms[] = {
    {"A,dp", false},     {"A,!abs", false},   {"A,(X)", false},  {"A,[dp+X]", false},
    {"A,#imm", false},   {"dp,dp", true},     {"A,dp+X", false}, {"A,!abs+X", false},
    {"A,!abs+Y", false}, {"A,[dp]+Y", false}, {"dp,#imm", true}, {"(X),(Y)", true},
};

// Code sits well above every data byte the forms touch, which range from 0x20 to 0x0456.
constexpr uint16_t kCode = 0x0800;
constexpr uint16_t kResultAddress = 0x31;

// Runs `operation form` with a and b and returns the result and psw. Every form sets the bytes it
// reads, so one machine serves all runs.
Outcome runForm(Machine& machine, const std::string& operation, const Form& form, uint8_t a, uint8_t b,
                uint8_t psw) {
    SoundCPU& cpu = machine.cpu;
    Encoder program(kCode);
    // The mnemonic plus operands is the key the Encoder looks up in the opcode table.
    const std::string pattern = operation + " " + form.operands;
    const std::string operands = form.operands;
    cpu.a = a;
    if (operands == "A,dp") {
        cpu.ram[0x30] = b;
        program.emit(pattern, {0x30});
    } else if (operands == "A,!abs") {
        cpu.ram[0x0345] = b;
        program.emit(pattern, {0x0345});
    } else if (operands == "A,(X)") {
        cpu.x = 0x32;
        cpu.ram[0x32] = b;
        program.emit(pattern);
    } else if (operands == "A,[dp+X]") {
        cpu.x = 0x02;
        machine.pokeWord(0x22, 0x0456);
        cpu.ram[0x0456] = b;
        program.emit(pattern, {0x20});
    } else if (operands == "A,#imm") {
        program.emit(pattern, {b});
    } else if (operands == "dp,dp") {
        cpu.ram[0x30] = b;
        cpu.ram[kResultAddress] = a;
        program.emit(pattern, {kResultAddress, 0x30});
    } else if (operands == "A,dp+X") {
        cpu.x = 0x05;
        cpu.ram[0x30] = b;
        // 0x2B+X=0x30, the same byte the plain dp form reads.
        program.emit(pattern, {0x2B});
    } else if (operands == "A,!abs+X") {
        cpu.x = 0x05;
        cpu.ram[0x0345] = b;
        program.emit(pattern, {0x0340});
    } else if (operands == "A,!abs+Y") {
        cpu.y = 0x05;
        cpu.ram[0x0345] = b;
        program.emit(pattern, {0x0340});
    } else if (operands == "A,[dp]+Y") {
        // The pointer 0x0450 at 0x20 plus Y=6 reaches 0x0456.
        cpu.y = 0x06;
        machine.pokeWord(0x20, 0x0450);
        cpu.ram[0x0456] = b;
        program.emit(pattern, {0x20});
    } else if (operands == "dp,#imm") {
        cpu.ram[kResultAddress] = a;
        program.emit(pattern, {kResultAddress, b});
    } else if (operands == "(X),(Y)") {
        // X addresses the destination and Y the source, so memory forms all write to the same
        // byte.
        cpu.x = uint8_t(kResultAddress);
        cpu.y = 0x30;
        cpu.ram[kResultAddress] = a;
        cpu.ram[0x30] = b;
        program.emit(pattern);
    }
    machine.loadProgram(program);
    cpu.psw = psw;
    machine.step();
    // pc landing at the end of the emitted bytes checks that the instruction consumed exactly its
    // own length.
    EXPECT_EQ(cpu.pc, program.here()) << pattern;
    if (operation == "CMP") {
        // CMP writes nowhere.
        EXPECT_EQ(cpu.a, a) << pattern;
        if (form.resultInMemory) {
            EXPECT_EQ(cpu.ram[kResultAddress], a) << pattern;
        }
    } else if (form.resultInMemory) {
        EXPECT_EQ(cpu.a, a) << pattern << ": A must not change";
    }
    // The result is read from wherever the form writes it, so one comparison covers both kinds of
    // form.
    return {form.resultInMemory ? cpu.ram[kResultAddress] : cpu.a, cpu.psw};
}

struct Operands {
    uint8_t a, b, psw;
};

std::vector<Operands> operandCases() {
    std::vector<Operands> cases;
    // These values sit on the carry, half-carry and sign boundaries; with two psw values this
    // gives 128 cases, and 0xDF sets every flag bit except bit 5.
    const uint8_t edges[] = {0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0x99, 0xFF};
    for (uint8_t a : edges)
        for (uint8_t b : edges)
            for (uint8_t psw : {uint8_t(0x00), uint8_t(0xDF)})
                cases.push_back({a, b, psw});
    // A fixed seed makes any failing random case repeat on every run.
    std::mt19937 random(12);
    for (int i = 0; i < 300; ++i) {
        // Any flags but P, which would move the direct page.
        cases.push_back({uint8_t(random()), uint8_t(random()), uint8_t(random() & ~SoundCPU::kFlagP)});
    }
    return cases;
}

class spc700_alu_forms : public ::testing::TestWithParam<const char*> {};

TEST_P(spc700_alu_forms, agree_with_the_reference_in_every_addressing_form) {
    const std::string operation = GetParam();
    Machine machine;
    // One machine is reused across all cases because runForm writes every byte a form reads before
    // each step.
    for (const Operands& operands : operandCases()) {
        const Outcome expected = reference(operation, operands.a, operands.b, operands.psw);
        for (const Form& form : kForms) {
            const Outcome actual = runForm(machine, operation, form, operands.a, operands.b, operands.psw);
            if (actual.result != expected.result || actual.psw != expected.psw) {
                ADD_FAILURE() << operation << " " << form.operands << std::hex << " a=" << int(operands.a)
                              << " b=" << int(operands.b) << " psw=" << int(operands.psw) << ": result "
                              << int(actual.result) << " psw " << int(actual.psw) << ", expected "
                              << int(expected.result) << " psw " << int(expected.psw);
                // Stopping at the first mismatch keeps one slip from flooding the output with the
                // same failure.
                return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(operation, spc700_alu_forms,
                         ::testing::Values("OR", "AND", "EOR", "CMP", "ADC", "SBC"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace spc700test
