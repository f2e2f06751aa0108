// Per-opcode accounting: every opcode, run once, advances pc by its length and cycles by its count
// times s_cycleCost, for taken and not-taken branches alike. Jumps, calls and branches are aimed at the
// next instruction so that one rule covers all 256 opcodes.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <sstream>
#include <string>

#include "emulator/apu/tests/spc700_machine.h"

namespace spc700test {
namespace {

// The cycle table as published for this system, a/b = not taken/taken (TCALL at 10).
constexpr const char* kCycleGrid = R"(
| 0x | 2 | 10 | 4 | 5/7 | 3 | 4 | 3 | 6 | 2 | 6 | 5 | 4 | 5 | 4 | 6 | 8 |
| 1x | 2/4 | 10 | 4 | 5/7 | 4 | 5 | 5 | 6 | 5 | 5 | 6 | 5 | 2 | 2 | 4 | 6 |
| 2x | 2 | 10 | 4 | 5/7 | 3 | 4 | 3 | 6 | 2 | 6 | 5 | 4 | 5 | 4 | 5/7 | 4 |
| 3x | 2/4 | 10 | 4 | 5/7 | 4 | 5 | 5 | 6 | 5 | 5 | 6 | 5 | 2 | 2 | 3 | 8 |
| 4x | 2 | 10 | 4 | 5/7 | 3 | 4 | 3 | 6 | 2 | 6 | 4 | 4 | 5 | 4 | 6 | 6 |
| 5x | 2/4 | 10 | 4 | 5/7 | 4 | 5 | 5 | 6 | 5 | 5 | 4 | 5 | 2 | 2 | 4 | 3 |
| 6x | 2 | 10 | 4 | 5/7 | 3 | 4 | 3 | 6 | 2 | 6 | 4 | 4 | 5 | 4 | 5/7 | 5 |
| 7x | 2/4 | 10 | 4 | 5/7 | 4 | 5 | 5 | 6 | 5 | 5 | 5 | 5 | 2 | 2 | 3 | 6 |
| 8x | 2 | 10 | 4 | 5/7 | 3 | 4 | 3 | 6 | 2 | 6 | 5 | 4 | 5 | 2 | 4 | 5 |
| 9x | 2/4 | 10 | 4 | 5/7 | 4 | 5 | 5 | 6 | 5 | 5 | 5 | 5 | 2 | 2 | 12 | 5 |
| Ax | 3 | 10 | 4 | 5/7 | 3 | 4 | 3 | 6 | 2 | 6 | 4 | 4 | 5 | 2 | 4 | 4 |
| Bx | 2/4 | 10 | 4 | 5/7 | 4 | 5 | 5 | 6 | 5 | 5 | 5 | 5 | 2 | 2 | 3 | 4 |
| Cx | 3 | 10 | 4 | 5/7 | 4 | 5 | 4 | 7 | 2 | 5 | 6 | 4 | 5 | 2 | 4 | 9 |
| Dx | 2/4 | 10 | 4 | 5/7 | 5 | 6 | 6 | 7 | 4 | 5 | 5 | 5 | 2 | 2 | 6/8 | 3 |
| Ex | 2 | 10 | 4 | 5/7 | 3 | 4 | 3 | 6 | 2 | 4 | 5 | 3 | 4 | 3 | 4 | 3 |
| Fx | 2/4 | 10 | 4 | 5/7 | 4 | 5 | 5 | 6 | 3 | 4 | 5 | 4 | 2 | 2 | 4/6 | 3 |
)";

struct CycleCount {
    int notTaken = 0;
    int taken = 0;
    bool conditional = false;
};

std::array<CycleCount, 256> parseCycleGrid() {
    std::array<CycleCount, 256> counts{};
    std::istringstream lines(kCycleGrid);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        std::istringstream cells(line);
        std::string cell;
        std::getline(cells, cell, '|'); // before the first bar
        std::getline(cells, cell, '|'); // row label
        for (int column = 0; column < 16; ++column) {
            std::getline(cells, cell, '|');
            CycleCount& count = counts[row * 16 + column];
            const size_t slash = cell.find('/');
            count.notTaken = std::stoi(cell);
            count.conditional = slash != std::string::npos;
            count.taken = count.conditional ? std::stoi(cell.substr(slash + 1)) : count.notTaken;
        }
        ++row;
    }
    EXPECT_EQ(row, 16);
    return counts;
}

// A machine state to run each opcode in; together the three states take every conditional branch both
// ways. P stays clear so that no operand reaches page 1, where the stack is prepared.
struct RunState {
    uint8_t psw;
    uint8_t fill; // every data byte, pointers included
    uint8_t a, x, y;
};

constexpr RunState kStates[] = {
    {0x00, 0x00, 0x00, 0x40, 0x00},
    {0xDF, 0xFF, 0x01, 0x40, 0x01},
    {0x00, 0x01, 0x01, 0x40, 0x01},
};

constexpr uint16_t kCode = 0x2000;
constexpr uint8_t kDirect = 0x40;
constexpr uint16_t kAbsolute = 0x0240;

// Whether the conditional branch of this opcode is taken in this state.
bool expectTaken(uint8_t opcode, const RunState& state) {
    const int column = opcode & 0x0F;
    if (column == 0x00) { // Bxx: N, V, C, Z by pairs of rows; even rows branch on clear
        static constexpr uint8_t flags[4] = {0x80, 0x40, 0x01, 0x02};
        const bool set = state.psw & flags[(opcode >> 6) & 3];
        return ((opcode >> 5) & 1) ? set : !set;
    }
    if (column == 0x03) { // BBS (even rows) / BBC (odd rows)
        const bool set = state.fill & (1 << (opcode >> 5));
        return (opcode & 0x10) ? !set : set;
    }
    switch (opcode) {
    case 0x2E: // CBNE dp,rel
    case 0xDE: // CBNE dp+X,rel
        return state.a != state.fill;
    case 0x6E: // DBNZ dp,rel
        return uint8_t(state.fill - 1) != 0;
    case 0xFE: // DBNZ Y,rel
        return uint8_t(state.y - 1) != 0;
    }
    ADD_FAILURE() << "not a conditional branch: " << int(opcode);
    return false;
}

// The instruction bytes of one opcode, with every jump aimed at the instruction after it.
std::vector<uint8_t> encodeForAccounting(uint8_t opcode, uint16_t at) {
    const uint16_t next = uint16_t(at + instructionLength(opcode));
    const std::string_view pattern = kOpcodePatterns[opcode];
    std::vector<uint8_t> bytes{opcode};
    std::vector<std::string_view> tokens = operandTokens(pattern);
    std::vector<std::pair<OperandKind, int>> operands;
    for (std::string_view token : tokens) {
        const OperandKind kind = operandKind(token);
        if (kind == OperandKind::None) continue;
        int value = kDirect;
        if (kind == OperandKind::Relative) value = 0;
        if (token == "#imm") value = 0x01;
        if (token == "up") value = uint8_t(next);
        if (token == "!abs" || token == "!abs+X" || token == "!abs+Y" || token == "[!abs+X]")
            value = kAbsolute;
        if (token == "mem.bit" || token == "/mem.bit") value = memBit(kAbsolute, 3);
        if (pattern == "JMP !abs" || pattern == "CALL !abs") value = next;
        operands.emplace_back(kind, value);
    }
    if (sourceFirst(pattern)) std::swap(operands[0], operands[1]);
    for (auto [kind, value] : operands) {
        bytes.push_back(uint8_t(value));
        if (kind == OperandKind::Word) bytes.push_back(uint8_t(value >> 8));
    }
    return bytes;
}

class spc700_cycles_all_opcodes : public ::testing::TestWithParam<int32_t> {};

TEST_P(spc700_cycles_all_opcodes, advance_pc_by_length_and_cycles_by_count) {
    SettingsGuard settings;
    KMRD::SoundCPU::s_cycleCost = GetParam();
    const std::array<CycleCount, 256> table = parseCycleGrid();
    std::array<std::set<bool>, 256> branchOutcomes;

    for (int opcode = 0; opcode < 256; ++opcode) {
        for (const RunState& state : kStates) {
            Machine machine;
            KMRD::SoundCPU& cpu = machine.cpu;
            for (uint32_t address = 0; address < 0x10000; ++address)
                if (address < 0xF0 || address > 0xFF) cpu.ram[address] = state.fill;
            // PCALL must sit just below $FF00 to reach the next instruction.
            const uint16_t at = opcode == 0x4F ? 0xFEFE : kCode;
            const uint16_t next = uint16_t(at + instructionLength(uint8_t(opcode)));
            machine.load(at, encodeForAccounting(uint8_t(opcode), at));
            cpu.psw = state.psw;
            cpu.a = state.a;
            cpu.x = state.x;
            cpu.y = state.y;
            cpu.sp = 0xEF;
            cpu.pc = uint16_t(at + 1); // the step has fetched the opcode
            // Return addresses, vectors and the JMP [!abs+X] table entry all lead to `next`.
            if (opcode == 0x6F) machine.pokeWord(0x1F0, next);
            if (opcode == 0x7F) {
                cpu.ram[0x1F0] = state.psw;
                machine.pokeWord(0x1F1, next);
            }
            if ((opcode & 0x0F) == 0x01) machine.pokeWord(uint16_t(0xFFDE - 2 * (opcode >> 4)), next);
            if (opcode == 0x0F) machine.pokeWord(0xFFDE, next);
            if (opcode == 0x1F) machine.pokeWord(uint16_t(kAbsolute + state.x), next);
            cpu.cycles = 0;

            const KMRD::SoundCPU::OpcodeHandler handler = KMRD::SoundCPU::s_opcodeDispatch[opcode];
            (cpu.*handler)();

            const CycleCount& count = table[opcode];
            const bool taken = count.conditional && expectTaken(uint8_t(opcode), state);
            if (count.conditional) branchOutcomes[opcode].insert(taken);
            const int expectedCycles = taken ? count.taken : count.notTaken;
            EXPECT_EQ(cpu.pc, next) << "opcode " << std::hex << opcode << " (" << kOpcodePatterns[opcode]
                                    << ") psw " << int(state.psw) << " fill " << int(state.fill);
            EXPECT_EQ(cpu.cycles, expectedCycles * KMRD::SoundCPU::s_cycleCost)
                << "opcode " << std::hex << opcode << " (" << kOpcodePatterns[opcode] << ") psw "
                << int(state.psw) << " fill " << int(state.fill) << std::dec << ": expected "
                << expectedCycles << " cycles, charged " << double(cpu.cycles) / KMRD::SoundCPU::s_cycleCost;
        }
    }
    for (int opcode = 0; opcode < 256; ++opcode) {
        if (table[opcode].conditional) {
            EXPECT_EQ(branchOutcomes[opcode].size(), 2u)
                << "opcode " << std::hex << opcode << " was not run both taken and not taken";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(cost, spc700_cycles_all_opcodes, ::testing::Values(4656, 5369),
                         [](const auto& info) { return std::to_string(info.param); });

TEST(spc700_dispatch, both_tables_hold_the_same_256_distinct_handlers) {
    using KMRD::SoundCPU;
    for (int opcode = 0; opcode < 256; ++opcode) {
        EXPECT_TRUE(SoundCPU::s_opcodeDispatch[opcode] == SoundCPU::s_opcodeDispatch2[opcode])
            << "opcode " << std::hex << opcode;
        for (int other = 0; other < opcode; ++other)
            EXPECT_FALSE(SoundCPU::s_opcodeDispatch[opcode] == SoundCPU::s_opcodeDispatch[other])
                << "opcodes " << std::hex << other << " and " << opcode << " share a handler";
    }
}

} // namespace
} // namespace spc700test
