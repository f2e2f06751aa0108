#include "factory/mb-test/TestRecord.h"

#include <cstdio>
#include <iterator>

namespace zund::factory {
namespace {

constexpr FieldSpan kRecordFields[] = {
    {0, 2},   // mark "!!"
    {2, 2},   // machine id
    {4, 2},   // check id
    {6, 1},   // test result
    {7, 8},   // error code
    {15, 6},  // DRAM
    {21, 6},  // NAND
    {27, 4},  // region
    {31, 17}, // serial number
    {48, 8},  // check version
    {56, 30}, // system version
    {86, 1},  // GPU test flag
    {87, 3},  // GPU clock in MHz
    {90, 2},  // GPU test time in seconds
    {86, 6},  // GPU field
    {92, 4},  // checksum
};
static_assert(std::size(kRecordFields) == std::size_t(RecordField::checksum) + 1);

constexpr std::string_view kMark = "!!";

} // namespace

FieldSpan recordField(RecordField field) {
    return kRecordFields[std::size_t(field)];
}

std::string checksumText(std::string_view data) {
    unsigned sum = 0;
    for (const char byte : data)
        sum += static_cast<unsigned char>(byte);
    char text[16];
    std::snprintf(text, sizeof text, "%04X", sum);
    return text;
}

bool TestRecord::assign(std::string_view received) {
    if (received.size() < kRecordSize || received.substr(0, kMark.size()) != kMark) return false;
    bytes_.assign(received);
    return true;
}

std::string_view TestRecord::field(RecordField field) const {
    const FieldSpan span = recordField(field);
    return std::string_view(bytes_).substr(span.position, span.length);
}

// The mark and the checksum are not in the payload: nothing to set or read there.
void ResultPayload::set(RecordField field, std::string_view value) {
    const FieldSpan span = recordField(field);
    if (span.position < kMark.size() || span.position + span.length > kMark.size() + kPayloadSize) return;
    const std::size_t position = span.position - kMark.size();
    for (std::size_t i = 0; i < span.length; ++i)
        text_[position + i] = i < value.size() ? value[i] : '#';
}

std::string_view ResultPayload::field(RecordField field) const {
    const FieldSpan span = recordField(field);
    if (span.position < kMark.size() || span.position + span.length > kMark.size() + kPayloadSize) return {};
    return std::string_view(text_).substr(span.position - kMark.size(), span.length);
}

} // namespace zund::factory
