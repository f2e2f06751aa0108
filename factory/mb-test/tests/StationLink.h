#pragma once
// The station PC's end of the board's serial port in a test: a pseudo-terminal pair whose other end the
// board test opens as the console root's /dev/ttyS2.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zund::testing {

class StationLink {
public:
    // Makes the pair and links root/dev/ttyS2 to the board's end.
    explicit StationLink(const std::filesystem::path& root);
    ~StationLink();
    StationLink(const StationLink&) = delete;
    StationLink& operator=(const StationLink&) = delete;

    // Plays the PC: waits for the board's start line, sends the first record, and each further one after
    // the board has asked for a correct record again; returns all the board sent until it closed the port
    // (or until a hang was caught).
    std::string converse(const std::vector<std::string>& records);

private:
    // Reads until `enough` holds for the received text; false when the port closed or at the hang
    // deadline first.
    bool readUntil(const std::function<bool(const std::string&)>& enough);

    int station_ = -1;
    int board_ = -1; // held until the board has opened its end, so that the pair stays up
    std::string received_;
};

} // namespace zund::testing
