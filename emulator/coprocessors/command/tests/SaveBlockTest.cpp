// The command coprocessor's state in the QuickSave block (kind 8) and the limits a restored state is
// brought back into.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/coprocessors/command/tests/CommandTestSupport.h"
#include "emulator/shell/state/QuickSaveFields.h"
#include "emulator/shell/state/QuickSaveRows.h"

namespace cmdcop_test {
namespace {

using KMRD::CommandCoprocessor;
using KMRD::g_commandCoprocessor;

class CmdCopSave : public ::testing::Test {
protected:
    void SetUp() override { g_commandCoprocessor = poweredUnit(); }
    void TearDown() override { g_commandCoprocessor = CommandCoprocessor{}; }
};

// The block's bytes: the mark 16, three state bytes, four big-endian counters, the parameter and
// result bytes and the 256 memory words big-endian. Written after a set-matrix and read into a
// fresh unit, it gives the same products.
TEST_F(CmdCopSave, BlockLayoutAndRoundTrip) {
    CommandCoprocessor& unit = g_commandCoprocessor;
    run(unit, 0x11, {0x7000, 0x1234, 0x2345, 0x3456}, 0);
    send(unit, 0x08, std::vector<int16_t>{3, 4, 12}.data(), 3);
    unit.read(kDataPort);
    unit.write(kDataPort, 0x10);
    unit.write(kDataPort, 0xAB); // a parameter byte of a command in progress
    std::vector<uint8_t> block(quicksave::kCommandCoprocessorBlockBytes);
    quicksave::writeCommandCoprocessorBlock(block.data());
    EXPECT_EQ(block[0], 16);
    EXPECT_EQ(block[1], 0);    // awaiting a command: no, a parameter
    EXPECT_EQ(block[2], 0x10); // the command byte
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 4, block.begin() + 12),
              (std::vector<uint8_t>{0, 3, 0, 1, 0, 3, 0,
                                    1})); // 3 parameter bytes to come, position 1; 3 results, position 1
    EXPECT_EQ(block[12], 0xAB);
    EXPECT_EQ(block[28], 0x52); // the first result byte of 338
    const int16_t m10 = unit.memory[0x20];
    EXPECT_EQ(block[44 + 2 * 0x20], uint8_t(uint16_t(m10) >> 8));
    EXPECT_EQ(block[45 + 2 * 0x20], uint8_t(m10));

    // The command in progress ends, then M1 x a vector.
    const auto finishAndMultiply = [](CommandCoprocessor& u) {
        for (int i = 0; i < 3; ++i)
            u.write(kDataPort, 0x40);
        std::vector<int16_t> words = receive(u, 2);
        const std::vector<int16_t> product = run(u, 0x19, {1000, -2000, 3000}, 3);
        words.insert(words.end(), product.begin(), product.end());
        return words;
    };
    const CommandCoprocessor saved = unit;
    const std::vector<int16_t> products = finishAndMultiply(unit);
    unit = CommandCoprocessor{};
    quicksave::readCommandCoprocessorBlock(block.data());
    EXPECT_EQ(std::memcmp(&unit, &saved, sizeof unit), 0);
    EXPECT_EQ(finishAndMultiply(unit), products);
}

TEST_F(CmdCopSave, BlockWithAnotherMarkIsNotApplied) {
    std::vector<uint8_t> block(quicksave::kCommandCoprocessorBlockBytes, 0x5A);
    block[0] = 17;
    const CommandCoprocessor before = g_commandCoprocessor;
    quicksave::readCommandCoprocessorBlock(block.data());
    EXPECT_EQ(std::memcmp(&g_commandCoprocessor, &before, sizeof before), 0);
}

// Counters beyond what the port produces are brought back: positions to 16, the pending parameter
// bytes to the command's count, the pending results to the read-out's 2,048, the output count to 8.
TEST_F(CmdCopSave, RestoredStateIsLimited) {
    struct Case {
        uint8_t awaiting, command;
        uint16_t params, paramPos, results, resultPos;
        int16_t outputs;
        uint8_t awaitingAfter;
        uint16_t paramsAfter, paramPosAfter, resultsAfter, resultPosAfter;
        int16_t outputsAfter;
    } cases[] = {
        {1, 0x00, 4, 16, 2, 16, 1, 1, 4, 16, 2, 16, 1}, // in range: kept
        {7, 0x00, 60000, 60000, 60000, 60000, 300, 1, 4, 16, 2048, 16, 8},
        {0, 0x14, 13, 17, 2049, 17, -5, 0, 12, 16, 2048, 16, 0},
        {0, 0x4A, 5, 0, 9, 0, 4, 0, 0, 0, 9, 0, 4}, // no command: nothing to come
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.command));
        CommandCoprocessor& unit = g_commandCoprocessor;
        unit.awaitingCommand = c.awaiting;
        unit.commandByte = c.command;
        unit.paramsRemaining = c.params;
        unit.paramPos = c.paramPos;
        unit.resultsRemaining = c.results;
        unit.resultPos = c.resultPos;
        unit.memory[CommandCoprocessor::kOutputCount] = c.outputs;
        unit.limitRestoredState();
        EXPECT_EQ(unit.awaitingCommand, c.awaitingAfter);
        EXPECT_EQ(unit.paramsRemaining, c.paramsAfter);
        EXPECT_EQ(unit.paramPos, c.paramPosAfter);
        EXPECT_EQ(unit.resultsRemaining, c.resultsAfter);
        EXPECT_EQ(unit.resultPos, c.resultPosAfter);
        EXPECT_EQ(unit.memory[CommandCoprocessor::kOutputCount], c.outputsAfter);
    }
}

} // namespace
} // namespace cmdcop_test
