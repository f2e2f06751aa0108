// The command coprocessor's port: transcripts of writes and reads, the address decoding, the
// parameter counts of all 64 commands and the table read-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/coprocessors/command/tests/CommandTestSupport.h"

namespace cmdcop_test {
namespace {

using KMRD::CommandCoprocessor;

struct Step {
    enum Kind : uint8_t { Write, Read, Pending, RasterLine } kind;
    uint16_t address = kDataPort;
    uint8_t value = 0;      // written, or expected from a read
    uint16_t remaining = 0; // Pending: resultsRemaining; RasterLine: the next line
    uint16_t position = 0;  // Pending: resultPos
};

Step W(uint8_t value, uint16_t address = kDataPort) {
    return {Step::Write, address, value};
}
Step R(uint8_t value, uint16_t address = kDataPort) {
    return {Step::Read, address, value};
}
Step Pending(uint16_t remaining, uint16_t position) {
    return {Step::Pending, 0, 0, remaining, position};
}
Step Line(uint16_t line) {
    return {Step::RasterLine, 0, 0, line};
}

// Command 0x00 with 0x4000 x 0x4000: the one result word 0x2000.
std::vector<Step> multiplyQuarter() {
    return {W(0x00), W(0x00), W(0x40), W(0x00), W(0x40)};
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Transcript {
    const char* what;
    std::vector<Step> steps;
};

TEST(CmdCopPort, Transcripts) {
    const std::vector<Step> setMatrixM0 = {W(0x01), W(0xFF), W(0x7F), W(0), W(0), W(0), W(0), W(0), W(0)};
    const Transcript transcripts[] = {
        {"two result bytes at once, then 0xFF",
         multiplyQuarter() + std::vector<Step>{Pending(2, 0), R(0x00), R(0x20), R(0xFF), Pending(0, 2)}},
        {"0x40 is dropped and 0x00 becomes the command",
         std::vector<Step>{W(0x40)} + multiplyQuarter() + std::vector<Step>{R(0x00), R(0x20), R(0xFF)}},
        {"status pages read 0x80 whatever the state, writes there change nothing",
         std::vector<Step>{W(0x00, 0x7000), W(0x00, 0xC000), W(0x00, 0x4000), W(0x00, 0x5FFF),
                           R(0x80, 0x7000), R(0x80, 0xC000), R(0x80, 0x4000), R(0x80, 0xFFFF), Pending(0, 0),
                           W(0x00, 0x0000), W(0x00, 0x3FFF), W(0x40, 0x8000), W(0x00, 0xBFFF),
                           W(0x40, 0x6FFF), R(0x80, 0x7000), Pending(2, 0), R(0x00, 0x0000), R(0x20, 0xBFFF),
                           R(0xFF, 0x6000)}},
        {"a command byte while results are pending starts the new command",
         std::vector<Step>{W(0x08), W(3), W(0), W(4), W(0), W(12), W(0), Pending(4, 0), R(0x52)} +
             multiplyQuarter() + std::vector<Step>{Pending(2, 0), R(0x00), R(0x20), R(0xFF)}},
        {"a set-matrix command makes the unread bytes readable from the first again",
         multiplyQuarter() + std::vector<Step>{R(0x00), Pending(1, 1)} + setMatrixM0 +
             std::vector<Step>{Pending(1, 0), R(0x00), R(0xFF)}},
        {"the ninth read of a stream is the next line's first",
         std::vector<Step>{W(0x0A), W(5), W(0), Pending(8, 0), Line(6), R(0), R(0), R(0), R(0), R(0), R(0),
                           R(0), Pending(1, 7), R(0), Pending(8, 0), Line(7), R(0), Pending(7, 1)}},
        {"a write after a line's fourth read skips the fifth byte; then commands again",
         std::vector<Step>{W(0x2A), W(5), W(0), R(0), R(0), R(0), R(0), W(0x33), Pending(3, 5), R(0),
                           Pending(2, 6), W(0x00), W(0x00), Pending(0, 8)} +
             multiplyQuarter() + std::vector<Step>{R(0x00), R(0x20), R(0xFF)}},
        {"an ignored 0x4A as the last command byte skips pending bytes as a stream does",
         multiplyQuarter() + std::vector<Step>{W(0x4A), W(0x00), Pending(1, 1), R(0x20), R(0xFF)} +
             multiplyQuarter() + std::vector<Step>{R(0x00), R(0x20)}},
        {"a read with nothing pending changes nothing",
         std::vector<Step>{R(0xFF), Pending(0, 0)} + multiplyQuarter() + std::vector<Step>{R(0x00), R(0x20)}},
    };
    for (const Transcript& t : transcripts) {
        SCOPED_TRACE(t.what);
        CommandCoprocessor unit = poweredUnit();
        for (size_t i = 0; i < t.steps.size(); ++i) {
            const Step& step = t.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            switch (step.kind) {
            case Step::Write:
                unit.write(step.address, step.value);
                break;
            case Step::Read:
                EXPECT_EQ(int(unit.read(step.address)), int(step.value));
                break;
            case Step::Pending:
                EXPECT_EQ(unit.resultsRemaining, step.remaining);
                EXPECT_EQ(unit.resultPos, step.position);
                break;
            case Step::RasterLine:
                EXPECT_EQ(uint16_t(unit.memory[CommandCoprocessor::kRasterLine]), step.remaining);
                break;
            }
        }
    }
}

// Every address of a bank: the data port where the decoding table puts it, else writes do nothing
// and reads give the status.
TEST(CmdCopPort, AddressDecoding) {
    const auto dataAddress = [](uint32_t a) {
        return a < 0x4000 || (a >= 0x6000 && a < 0x7000) || (a >= 0x8000 && a < 0xC000);
    };
    int wrong = 0;
    uint32_t first = 0;
    for (uint32_t address = 0; address < 0x10000; ++address) {
        const bool data = dataAddress(address);
        CommandCoprocessor writer = poweredUnit();
        writer.write(uint16_t(address), 0x07);
        CommandCoprocessor reader = poweredUnit();
        reader.resultsRemaining = 1;
        reader.results[0] = 0x42;
        const uint8_t byte = reader.read(uint16_t(address));
        const bool right = writer.awaitingCommand == (data ? 0 : 1) &&
                           writer.commandByte == (data ? 0x07 : 0) && byte == (data ? 0x42 : 0x80) &&
                           reader.resultsRemaining == (data ? 0 : 1);
        if (!right && wrong++ == 0) first = address;
    }
    EXPECT_EQ(wrong, 0) << "first at " << std::hex << first;
}

// The parameter bytes each command waits for before it runs, from the command table's lists; bytes
// above 0x3F start nothing.
TEST(CmdCopPort, ParameterCountsOfAllCommands) {
    std::vector<int> words(64, 3);
    for (int c : {0x07, 0x0A, 0x0F, 0x17, 0x1A, 0x1F, 0x27, 0x2A, 0x2F, 0x37, 0x3A, 0x3F})
        words[size_t(c)] = 1;
    for (int c : {0x00, 0x04, 0x0E, 0x10, 0x1E, 0x20, 0x24, 0x2E, 0x30, 0x3E})
        words[size_t(c)] = 2;
    for (int c : {0x01, 0x05, 0x11, 0x15, 0x18, 0x21, 0x25, 0x31, 0x35, 0x38})
        words[size_t(c)] = 4;
    for (int c : {0x14, 0x1C, 0x34, 0x3C})
        words[size_t(c)] = 6;
    for (int c : {0x02, 0x12, 0x22, 0x32})
        words[size_t(c)] = 7;
    for (int command = 0; command < 0x100; ++command) {
        SCOPED_TRACE(command);
        CommandCoprocessor unit = poweredUnit();
        unit.write(kDataPort, uint8_t(command));
        if (command > 0x3F) {
            EXPECT_EQ(unit.awaitingCommand, 1);
            EXPECT_EQ(unit.paramsRemaining, 0);
            continue;
        }
        int bytes = 0;
        while (!unit.awaitingCommand && bytes < 20) {
            unit.write(kDataPort, 0);
            ++bytes;
        }
        EXPECT_EQ(bytes, 2 * words[size_t(command)]);
        EXPECT_EQ(unit.paramPos, bytes);
    }
}

// All 2,048 reads of a read-out deliver the data table, low byte first; then nothing is pending.
TEST(CmdCopPort, TableReadOut) {
    for (uint8_t command : {0x17, 0x1F, 0x37, 0x3F}) {
        SCOPED_TRACE(int(command));
        CommandCoprocessor unit = poweredUnit();
        unit.write(kDataPort, command);
        unit.write(kDataPort, 0);
        unit.write(kDataPort, 0);
        ASSERT_EQ(unit.resultsRemaining, 2048);
        int differing = 0;
        for (int word = 0; word < 1024; ++word) {
            const uint16_t expected = uint16_t(CommandCoprocessor::s_dataTable[word]);
            const uint8_t low = unit.read(kDataPort);
            const uint8_t high = unit.read(kDataPort);
            if (low != (expected & 0xFF) || high != expected >> 8) ++differing;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(unit.read(kDataPort), 0xFF);
    }
}

// A table command byte written while an earlier command's results are pending: those bytes are read
// back as they are, the last replaced by the table byte of the new position (for even positions the
// high byte of word position / 2); the table command itself then runs its read-out.
TEST(CmdCopPort, PendingBytesBeforeATableCommand) {
    const std::vector<uint8_t> distance = {0x08, 3, 0, 4, 0, 12, 0};  // four result bytes
    for (uint8_t command : {0x17, 0x1F, 0x37, 0x3F}) {
        SCOPED_TRACE(int(command));
        CommandCoprocessor reference = poweredUnit();
        CommandCoprocessor unit = poweredUnit();
        for (uint8_t byte : distance) {
            reference.write(kDataPort, byte);
            unit.write(kDataPort, byte);
        }
        ASSERT_EQ(unit.resultsRemaining, 4);
        unit.write(kDataPort, command);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(int(unit.read(kDataPort)), int(reference.read(kDataPort))) << "byte " << i;
        const uint16_t word2 = uint16_t(CommandCoprocessor::s_dataTable[2]);
        EXPECT_EQ(int(unit.read(kDataPort)), word2 >> 8) << "the last byte: the high byte of word 2 (position 4)";
        EXPECT_EQ(unit.resultsRemaining, 0);
        EXPECT_EQ(unit.read(kDataPort), 0xFF);
        // The reads put the port back to the command phase: the table command is written again.
        for (uint8_t byte : {command, uint8_t(0), uint8_t(0)}) unit.write(kDataPort, byte);
        ASSERT_EQ(unit.resultsRemaining, 2048);
        for (int word = 0; word < 2; ++word) {
            const uint16_t expected = uint16_t(CommandCoprocessor::s_dataTable[word]);
            EXPECT_EQ(int(unit.read(kDataPort)), expected & 0xFF);
            EXPECT_EQ(int(unit.read(kDataPort)), expected >> 8);
        }
    }
}

// Parameter bytes past the count (a restored port with nothing expected) land on position 15 and
// start nothing.
TEST(CmdCopPort, ExtraParameterBytesStartNothing) {
    CommandCoprocessor unit = poweredUnit();
    unit.awaitingCommand = 0;
    unit.commandByte = 0x00;
    unit.paramPos = 14;
    for (uint8_t value : {0x11, 0x22, 0x33, 0x44})
        unit.write(kDataPort, value);
    EXPECT_EQ(unit.params[14], 0x11);
    EXPECT_EQ(unit.params[15], 0x44);
    EXPECT_EQ(unit.paramPos, 16);
    EXPECT_EQ(unit.awaitingCommand, 0);
    EXPECT_EQ(unit.resultsRemaining, 0);
    EXPECT_EQ(unit.memory[CommandCoprocessor::kOutputCount], 0);
}

} // namespace
} // namespace cmdcop_test
