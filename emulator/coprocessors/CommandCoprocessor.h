#pragma once
// The command coprocessor behind page kind 5: a fixed-function arithmetic unit. The main CPU writes a
// command byte and its parameter words to one data port and reads the result words back from it. A
// command runs completely when its last parameter byte arrives, so the status never reports busy.
// Its state lives outside the System record: one object per process.

#include <cstdint>
#include <span>

namespace KMRD {

struct CommandCoprocessor {
    // Port state (all zero at program start; power-on puts the port into its command phase).
    uint8_t awaitingCommand;   // 1: the next data write is a command byte
    uint8_t commandByte;       // 0x00-0x3F for defined commands
    uint8_t spare;             // the third saved state byte; nothing reads it
    uint16_t paramsRemaining;  // parameter bytes still expected
    uint16_t paramPos;         // next parameter byte position (0-16)
    uint16_t resultsRemaining; // result bytes the CPU may still read
    uint16_t resultPos;        // next result byte position (0-16)
    uint8_t params[16];        // parameter word k: params[2k] low, params[2k + 1] high
    uint8_t results[16];       // result word k: results[2k] low, results[2k + 1] high

    // The arithmetic state in the coprocessor's internal memory, so that both save formats carry all
    // of it as one block. Word addresses:
    //   0x00-0x07  output words of the last command    0x08  their count (0-8)
    //   0x09       the raster line the stream produces next
    //   0x10-0x18, 0x20-0x28, 0x30-0x38  matrices M0, M1, M2, 3 x 3 Q15 words row by row (the data
    //              table's words 812-814 name these bases)
    //   0x40-0x5C  the projection state (command/CommandProjectionState.h); to 0x7F free
    int16_t memory[256];

    static constexpr uint16_t kOutputWords = 0x00;
    static constexpr uint16_t kOutputCount = 0x08;
    static constexpr uint16_t kRasterLine = 0x09;
    static constexpr uint16_t kProjectionState = 0x40;
    static constexpr uint16_t kMaxOutputWords = 8;

    // Data table regions (tools/make_data_table.py writes the table).
    static constexpr uint16_t kTablePowersOfTwo = 34;
    static constexpr uint16_t kTableReciprocalSeeds = 101;
    static constexpr uint16_t kTableSquareRoots = 229;
    static constexpr uint16_t kTableSines = 280;
    static constexpr uint16_t kTableCosines = 408;
    static constexpr uint16_t kTableProjectionConstants = 802;
    static constexpr uint16_t kTableMatrixAddresses = 812;
    static constexpr uint16_t kTableWords = 1024;
    static constexpr uint16_t kTableReadOutBytes = 2 * kTableWords;
    static const int16_t s_dataTable[kTableWords];

    // A CPU write or read of one of its pages; address is the 16-bit address within the bank.
    void write(uint16_t address, uint8_t value);
    uint8_t read(uint16_t address);

    // Power-on and reset: the command phase, no parameters or results pending. The command byte,
    // the parameter and result bytes and the arithmetic state keep their values.
    void resetPort();
    // After a state load: counters and the output count back into the ranges the port produces.
    void limitRestoredState();
};

// The one command coprocessor of the process.
inline CommandCoprocessor g_commandCoprocessor{};

// The saved fields in their order (1-byte fields as they are, 2-byte fields as words), so that the
// save formats walk one list.
struct CommandSaveField {
    uint16_t offset; // within CommandCoprocessor
    uint8_t width;   // bytes of one element
    uint16_t count;
};
std::span<const CommandSaveField> commandCoprocessorSaveFields();

} // namespace KMRD
