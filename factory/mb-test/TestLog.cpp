/*
 * Writes the board's test log as "[label] : text" lines, turning each value into its logged text
 * through the row that its LogField indexes. Plain fields get a fixed suffix. Listed fields are
 * replaced by their meaning. The error code keeps its value and adds the meaning of its first
 * character. A coded value found in no list writes no line: a notice is printed and the row's
 * range name goes to the station PC instead. Lines reach the file only after a successful open,
 * and close also syncs the whole system.
 */
#include "factory/mb-test/TestLog.h"

#include <iterator>
#include <span>
#include <unistd.h>

#include "factory/mb-test/SerialPort.h"

namespace zund::factory {
namespace {

// A coded value and its meaning.
struct Meaning {
    const char* value;
    const char* text;
};

// Matched whole against the received value, and the logged text replaces the value: "03" becomes
// "03 - JPN".
constexpr Meaning kMachineIds[] = {{"00", "00 - Undefined"}, {"01", "01 - TRQ"}, {"02", "02 - VRQ"},
                                   {"03", "03 - JPN"},       {"04", "04 - EUR"}, {"05", "05 - USA"},
                                   {"09", "09 - ALL"}};
constexpr Meaning kCheckIds[] = {{"01", "01 - Basic Board Test(L6)"}, {"02", "02 - Interface Check(L10)"}};
constexpr Meaning kTestResults[] = {{"1", "1 - OK"}, {"2", "2 - NG"}};
// Matched by the code's first character; the text follows the code itself.
constexpr Meaning kErrorCodes[] = {
    {"########", " No Defective Products"},
    {"10-00-00", " Voltage NG"},
    {"20-00-00", " Current NG"},
    {"30-00-00", " UART NG"},
    {"40-00-00", " DRAM NG"},
    {"50-00-00", " NAND NG"},
    {"60-00-00", " Controller I/F NG"},
    {"70-00-00", " HDMI NG"},
    {"80-00-00", " Keyboard NG"},
    {"90-00-00", " Controller1 NG"},
    {"A0-00-00", " Controller2 NG"},
    {"B0-00-00", " Audio NG"},
    {"C0-00-00", " Display NG"},
    {"D0-00-00", " GPU Clock NG"},
    {"0A-08-09", " Keyboard&Controller Init Error"},
};

enum class Coding : uint8_t {
    plain,          // the value and the suffix
    listed,         // the meaning of the whole value
    firstCharacter, // the value and the meaning of its first character
};

// Indexed by LogField's value. meanings stays empty for plain rows, and so does rangeName, because
// a plain value is never out of range.
struct LogRow {
    const char* label;
    Coding coding;
    std::span<const Meaning> meanings;
    const char* suffix;    // plain values
    const char* rangeName; // coded values: the name the PC is told about a value outside the list
};

// In LogField's order.
const LogRow kLogRows[] = {
    {"Machine ID", Coding::listed, kMachineIds, "", "FMacid"},
    {"Check ID", Coding::listed, kCheckIds, "", "FCheckid"},
    {"Test Result", Coding::listed, kTestResults, "", "FL6_Result"},
    {"Error Code", Coding::firstCharacter, kErrorCodes, "", "FError"},
    {"DRAM", Coding::plain, {}, "", ""},
    {"NAND", Coding::plain, {}, "", ""},
    {"REGION", Coding::plain, {}, "", ""},
    {"GPU", Coding::plain, {}, "", ""},
    {"Basic Board SN", Coding::plain, {}, " - PCBA barcode", ""},
    {"Check Version", Coding::plain, {}, "", ""},
    {"System Version", Coding::plain, {}, "", ""},
    {"CRC", Coding::plain, {}, " - ASII add together", ""},
};
static_assert(std::size(kLogRows) == std::size_t(LogField::crc) + 1);

// Returns the first entry that matches, or null. Listed rows need the whole value to be equal.
// Error codes compare only the first byte, so "D0-00-01" matches "D0-00-00", while an empty value
// matches nothing.
const Meaning* meaningOf(const LogRow& row, std::string_view value) {
    for (const Meaning& meaning : row.meanings) {
        const bool matches = row.coding == Coding::listed
                                 ? value == meaning.value
                                 : !value.empty() && value.front() == meaning.value[0];
        if (matches) return &meaning;
    }
    return nullptr;
}

} // namespace

bool TestLog::open(const std::string& path) {
    close();
    // "w" truncates any earlier log, and the glibc "e" flag sets close-on-exec so that a program
    // started later does not inherit the file.
    file_ = std::fopen(path.c_str(), "we");
    return file_ != nullptr;
}

void TestLog::write(SerialPort& port, LogField field, std::string_view value) {
    const LogRow& row = kLogRows[std::size_t(field)];
    std::string text;
    if (row.coding == Coding::plain) {
        text.assign(value).append(row.suffix);
    } else if (const Meaning* meaning = meaningOf(row, value)) {
        if (row.coding == Coding::firstCharacter) text.assign(value);
        text.append(meaning->text);
    } else {
        // The notice goes to standard output and the row's range name goes to the PC; the field
        // gets no log line.
        std::printf("Beyond the range of values\n");
        port.send(std::string(row.rangeName) + ": Beyond the range of values\n");
        return;
    }
    line(row.label, text, "\n");
}

void TestLog::writeSentRecord(std::string_view record) {
    line("Send Data", record, "\r\n");
}

void TestLog::close() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    // sync follows fclose so that the closed log reaches storage; when no log is open, nothing is
    // synced.
    sync();
}

void TestLog::line(std::string_view label, std::string_view text, std::string_view ending) {
    // Before a successful open, and after close, every line is dropped.
    if (file_ == nullptr) return;
    // Written by length: a received field may hold any byte.
    std::fputc('[', file_);
    std::fwrite(label.data(), 1, label.size(), file_);
    std::fputs("] : ", file_);
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fwrite(ending.data(), 1, ending.size(), file_);
}

} // namespace zund::factory
