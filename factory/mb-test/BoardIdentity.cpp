#include "factory/mb-test/BoardIdentity.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "factory/mb-test/SerialPort.h"
#include "platform/paths/DevicePath.h"

namespace zund::factory {
namespace {

constexpr const char* kBoardTypeFile = "/etc/tamsel/boardtype";
constexpr std::size_t kBoardTypeLength = 49;
constexpr std::size_t kRegionCodeLength = 4;
constexpr std::size_t kSystemVersionLength = 30;

// A board type containing the mark gives the machine id; an empty id means "by the region code".
struct BoardMark {
    const char* mark;
    const char* machineId;
};
constexpr BoardMark kBoardMarks[] = {{"ep", ""}, {"-kmrd", ""}, {"-trq", "01"}, {"-vrq", "02"}};
constexpr const char* kUndefinedMachine = "00";
constexpr const char* kNoBoardType = "-1";

struct RegionMachine {
    const char* regionCode;
    const char* machineId;
};
constexpr RegionMachine kRegionMachines[] = {{"JPN#", "03"}, {"EUR#", "04"}, {"USA#", "05"}, {"ALL#", "09"}};

std::string fitted(std::string_view text, std::size_t length) {
    std::string value(text.substr(0, length));
    value.resize(length, '#');
    return value;
}

std::string regionCodeOf(std::string_view line) {
    return fitted(line == "EUR_USA" ? std::string_view("ALL") : line.substr(0, 3), kRegionCodeLength);
}

// Calls `take` with each line of a file under /etc/tamsel (its text and whether a line feed ended it)
// after telling the PC whether the file is there; false when it is missing or unreadable.
template <typename Take> bool readEtcLines(SerialPort& port, const std::string& name, Take take) {
    const std::string path = platform::devicePath(name);
    if (access(path.c_str(), F_OK) != 0) {
        port.send(name + " isn't exist!\n");
        return false;
    }
    std::ifstream file(path);
    if (!file) {
        port.send("open " + name + " error!\n");
        return false;
    }
    port.send(name + " is exist!\n");
    std::string line;
    while (std::getline(file, line))
        take(line, !file.eof());
    return true;
}

} // namespace

std::optional<std::string> readRegionCode(SerialPort& port) {
    std::optional<std::string> code;
    readEtcLines(port, "/etc/tamsel/REGION", [&](const std::string& line, bool lineFeed) {
        port.send(lineFeed ? line + "\n" : line);
        port.send("region length:" + std::to_string(line.size() + (lineFeed ? 1 : 0)) + "\n");
        code = regionCodeOf(line);
        port.send(*code + "\r\n");
    });
    return code;
}

std::optional<std::string> readSystemVersion(SerialPort& port) {
    std::optional<std::string> version;
    readEtcLines(port, "/etc/tamsel/VERSION", [&](const std::string& line, bool lineFeed) {
        port.send(lineFeed ? line + "\n" : line);
        version = fitted(line, kSystemVersionLength);
        port.send(*version + "\r\n");
    });
    return version;
}

std::string readMachineId(SerialPort& port, const std::optional<std::string>& regionCode) {
    std::ifstream file(platform::devicePath(kBoardTypeFile));
    std::string boardType;
    if (!file) {
        std::printf("error!\n");
        return kNoBoardType;
    }
    std::getline(file, boardType);
    boardType.resize(std::min(boardType.size(), kBoardTypeLength));
    port.send(std::string(kBoardTypeFile) + " :" + boardType + "\n");
    std::printf("boardtype str : %s\n", boardType.c_str());

    for (const BoardMark& board : kBoardMarks) {
        if (boardType.find(board.mark) == std::string::npos) continue;
        if (board.machineId[0] != '\0') return board.machineId;
        // The 16-bit model is told apart by its region; a region outside the four is undefined.
        for (const RegionMachine& region : kRegionMachines) {
            if (regionCode && *regionCode == region.regionCode) return region.machineId;
        }
        return kUndefinedMachine;
    }
    return kUndefinedMachine;
}

} // namespace zund::factory
