#pragma once
// The exchange's log on the board, "[label] : text" per line. Coded fields (machine id, check id, test
// result, error code) are written with their meaning; a value outside its list writes no line and the
// station PC is told instead.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zund::factory {

class SerialPort;

enum class LogField : uint8_t {
    machineId,
    checkId,
    testResult,
    errorCode,
    dram,
    nand,
    region,
    gpu,
    serialNumber,
    checkVersion,
    systemVersion,
    crc,
};

class TestLog {
public:
    TestLog() = default;
    TestLog(const TestLog&) = delete;
    TestLog& operator=(const TestLog&) = delete;
    ~TestLog() { close(); }

    // Created anew; false when it cannot be.
    bool open(const std::string& path);
    void write(SerialPort& port, LogField field, std::string_view value);
    // The last line: the result record as sent.
    void writeSentRecord(std::string_view record);
    // Closed and everything on the board flushed to the flash.
    void close();

private:
    void line(std::string_view label, std::string_view text, std::string_view ending);

    std::FILE* file_ = nullptr;
};

} // namespace zund::factory
