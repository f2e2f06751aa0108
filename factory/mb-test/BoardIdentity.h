#pragma once
// What the board says about itself in /etc/tamsel: its type (the machine id), its region and its system
// version. Each reader sends what it found to the station PC.
#include <optional>
#include <string>
#include <string_view>

namespace zund::factory {

class SerialPort;

// "JPN#", "EUR#", "USA#", "ALL#" or any other line's first 3 characters with '#' up to 4; absent when the
// region file is missing, unreadable or empty. The last line counts.
std::optional<std::string> readRegionCode(SerialPort& port);

// The version line cut or filled with '#' to 30 characters; absent when the file is missing, unreadable
// or empty. The last line counts.
std::optional<std::string> readSystemVersion(SerialPort& port);

// "00" to "09" from the board type file's first line (the 16-bit model's by its region code); "-1" when the
// file cannot be opened.
std::string readMachineId(SerialPort& port, const std::optional<std::string>& regionCode);

} // namespace zund::factory
