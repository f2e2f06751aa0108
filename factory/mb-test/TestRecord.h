#pragma once
// The records of the exchange with the station PC. The PC's test record is "!!", 90 characters of fields,
// their checksum in 4 upper-case hexadecimal digits and whatever follows; the result record's payload
// holds the same 90 characters' fields in the same places, so one table serves both.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zund::factory {

enum class RecordField : uint8_t {
    mark,
    machineId,
    checkId,
    testResult,
    errorCode,
    dram,
    nand,
    region,
    serialNumber,
    checkVersion,
    systemVersion,
    gpuTestFlag,
    gpuClock,
    gpuTestTime,
    gpuField, // flag, clock and time together
    checksum,
};

struct FieldSpan {
    uint8_t position; // in the test record; the payload's is 2 less
    uint8_t length;
};

FieldSpan recordField(RecordField field);

constexpr std::size_t kRecordReadSize = 128; // one read of the port
constexpr std::size_t kRecordSize = 96;      // mark, payload and checksum
constexpr std::size_t kPayloadSize = 90;

// The sum of the bytes in upper-case hexadecimal, at least 4 digits.
std::string checksumText(std::string_view data);

// A test record as read from the port: at least kRecordSize bytes beginning with the mark.
class TestRecord {
public:
    // False for anything else, which the PC is asked to send again.
    bool assign(std::string_view received);

    std::string_view field(RecordField field) const;
    // The 90 characters the checksum covers.
    std::string_view payload() const { return std::string_view(bytes_).substr(2, kPayloadSize); }

private:
    std::string bytes_;
};

// The result record's payload: the received payload with the board's values written over it.
class ResultPayload {
public:
    explicit ResultPayload(const TestRecord& record) : text_(record.payload()) {}

    // The value cut or filled with '#' to the field's length.
    void set(RecordField field, std::string_view value);
    std::string_view field(RecordField field) const;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace zund::factory
