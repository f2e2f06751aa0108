// The command coprocessor's data and status port: the command, parameter and result phases.
#include "emulator/coprocessors/CommandCoprocessor.h"

#include <algorithm>
#include <cstddef>

#include "emulator/coprocessors/command/CommandOperations.h"

namespace KMRD {

namespace command {
namespace {

// Writes are ignored where bit A (= address >> 12) of this mask is set.
constexpr uint16_t kIgnoredWritePages = 0xF0B0;
constexpr uint8_t kStatus = 0x80;
constexpr uint8_t kNothingPending = 0xFF;
constexpr uint16_t kStreamLineBytes = 8;
constexpr uint8_t kLastCommand = 0x3F;

bool isStatusRead(uint16_t address) {
    return (address & 0xF000) != 0x6000 && (address & 0x7FFF) >= 0x4000;
}

// 0x0A, 0x1A, 0x2A, 0x3A: the raster stream never leaves its result phase by reading.
bool isStreaming(uint8_t command) {
    return (command & 0xCF) == 0x0A;
}

bool isTableReadOut(uint8_t command) {
    return command == 0x17 || command == 0x1F || command == 0x37 || command == 0x3F;
}

// The output words into the result bytes, low byte first, from position 0 while the announced
// count and the 16 bytes allow; positions without an output word keep their bytes.
void transferOutputs(CommandCoprocessor& unit) {
    const int count = std::clamp<int>(unit.memory[CommandCoprocessor::kOutputCount], 0,
                                      CommandCoprocessor::kMaxOutputWords);
    const int16_t* words = unit.memory + CommandCoprocessor::kOutputWords;
    for (int i = 0, word = 0; i < unit.resultsRemaining && i <= 15 && word < count; i += 2, ++word) {
        unit.results[i] = uint8_t(words[word]);
        unit.results[i + 1] = uint8_t(uint16_t(words[word]) >> 8);
    }
}

void execute(CommandCoprocessor& unit) {
    unit.awaitingCommand = 1;
    unit.resultPos = 0;
    int16_t parameters[8];
    for (int k = 0; k < 8; ++k)
        parameters[k] = int16_t(unit.params[2 * k] | unit.params[2 * k + 1] << 8);
    const uint8_t command = unit.commandByte & kLastCommand;
    const int32_t resultBytes = kCommandTable[command].operation(unit, parameters, command);
    if (resultBytes != kKeepResultCount) unit.resultsRemaining = uint16_t(resultBytes);
    transferOutputs(unit);
}

} // namespace
} // namespace command

void CommandCoprocessor::write(uint16_t address, uint8_t value) {
    using namespace command;
    if ((kIgnoredWritePages >> (address >> 12)) & 1) return;
    // In a stream's result phase a write only skips a pending byte (the low nibble alone decides,
    // so the ignored bytes 0x4A-0xFA count too).
    if ((commandByte & 0x0F) == 0x0A && resultsRemaining != 0) {
        --resultsRemaining;
        ++resultPos;
        return;
    }
    if (awaitingCommand) {
        commandByte = value;
        paramPos = 0;
        if (value <= kLastCommand) {
            awaitingCommand = 0;
            paramsRemaining = uint16_t(2 * kCommandTable[value].parameterWords);
        } else {
            paramsRemaining = 0; // no command: still waiting for one
        }
        return;
    }
    // Bytes past the sixteenth all land on the last position.
    const uint16_t position = std::min<uint16_t>(paramPos, 15);
    params[position] = value;
    paramPos = uint16_t(position + 1);
    if (paramsRemaining == 0 || --paramsRemaining != 0) return;
    execute(*this);
}

uint8_t CommandCoprocessor::read(uint16_t address) {
    using namespace command;
    if (isStatusRead(address)) return kStatus;
    if (resultsRemaining == 0) return kNothingPending;
    const uint32_t readNumber = uint32_t(kTableReadOutBytes - resultsRemaining) & (kTableReadOutBytes - 1);
    uint8_t byte;
    if (resultPos <= 15) {
        byte = results[resultPos++];
    } else {
        byte = results[15];
        resultPos = 16;
    }
    --resultsRemaining;
    if (isTableReadOut(commandByte) && paramsRemaining == 0) {
        // The table command has run: every read of its read-out delivers the table, word n / 2 of
        // read n, low byte first.
        const uint16_t word = uint16_t(s_dataTable[readNumber >> 1]);
        byte = uint8_t(readNumber & 1 ? word >> 8 : word);
    } else if (isTableReadOut(commandByte)) {
        // The table command waits for its parameter: the earlier command's bytes come as they are,
        // and only the last is replaced by a table byte the new position chooses.
        if (resultsRemaining == 0) {
            const uint16_t word = uint16_t(s_dataTable[resultPos >> 1]);
            byte = uint8_t(resultPos & 1 ? word : word >> 8);
        }
    } else if (resultsRemaining == 0 && isStreaming(commandByte)) {
        resultsRemaining = kStreamLineBytes;
        resultPos = 0;
        rasterLine(*this);
        transferOutputs(*this);
    }
    awaitingCommand = 1;
    return byte;
}

void CommandCoprocessor::resetPort() {
    awaitingCommand = 1;
    paramsRemaining = paramPos = resultsRemaining = resultPos = 0;
}

void CommandCoprocessor::limitRestoredState() {
    using namespace command;
    awaitingCommand = awaitingCommand != 0;
    const uint16_t expected =
        commandByte <= kLastCommand ? uint16_t(2 * kCommandTable[commandByte].parameterWords) : 0;
    paramsRemaining = std::min(paramsRemaining, expected);
    paramPos = std::min<uint16_t>(paramPos, 16);
    resultsRemaining = std::min(resultsRemaining, kTableReadOutBytes);
    resultPos = std::min<uint16_t>(resultPos, 16);
    memory[kOutputCount] = std::clamp<int16_t>(memory[kOutputCount], 0, kMaxOutputWords);
}

namespace {

constexpr CommandSaveField kCommandSaveFields[] = {
    {offsetof(CommandCoprocessor, awaitingCommand), 1, 1},
    {offsetof(CommandCoprocessor, commandByte), 1, 1},
    {offsetof(CommandCoprocessor, spare), 1, 1},
    {offsetof(CommandCoprocessor, paramsRemaining), 2, 1},
    {offsetof(CommandCoprocessor, paramPos), 2, 1},
    {offsetof(CommandCoprocessor, resultsRemaining), 2, 1},
    {offsetof(CommandCoprocessor, resultPos), 2, 1},
    {offsetof(CommandCoprocessor, params), 1, 16},
    {offsetof(CommandCoprocessor, results), 1, 16},
    {offsetof(CommandCoprocessor, memory), 2, 256},
};

} // namespace

std::span<const CommandSaveField> commandCoprocessorSaveFields() {
    return kCommandSaveFields;
}

} // namespace KMRD
