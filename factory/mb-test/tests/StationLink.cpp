/*
 * Gives a test the station PC's side of the board's serial link over a pseudo-terminal pair. The
 * constructor opens the pair and links root/dev/ttyS2 to the board's end. converse clears the
 * received text, waits for the start line, then drops its own copy of the board's end, so a read
 * fails once the board test closes that end. It then sends each record when enough prompts have
 * arrived. readUntil does every read and appends all bytes to received_, so converse returns the
 * whole transcript on success and on failure alike.
 */
#include "factory/mb-test/tests/StationLink.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <unistd.h>

namespace zund::testing {
namespace {

// Only catches a hang: one exchange takes a few seconds.
constexpr auto kHangLimit = std::chrono::seconds(60);
const std::string kStartLine = "!!MB Test Start!\n";
const std::string kPrompt = "Please input correct format data:\n";

// Searching again from one past each hit also counts overlapping matches.
int occurrences(const std::string& text, const std::string& part) {
    int found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace

StationLink::StationLink(const std::filesystem::path& root) {
    if (openpty(&station_, &board_, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // The board test and what it starts must not inherit either end.
    fcntl(station_, F_SETFD, FD_CLOEXEC);
    fcntl(board_, F_SETFD, FD_CLOEXEC);
    std::filesystem::create_directories(root / "dev");
    // ttyname gives the device path of the board's end, so the board test opens the same terminal
    // through the link.
    std::filesystem::create_symlink(ttyname(board_), root / "dev/ttyS2");
}

StationLink::~StationLink() {
    // board_ is already -1 after converse got past the start line.
    if (board_ >= 0) close(board_);
    close(station_);
}

bool StationLink::readUntil(const std::function<bool(const std::string&)>& enough) {
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    // The predicate is checked before any read, so text already received can satisfy it without
    // waiting.
    while (!enough(received_)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd readable{station_, POLLIN, 0};
        // The timeout is the time left until one deadline for the whole call, not a fresh 60
        // seconds per read.
        const int ready = poll(&readable, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A return of 0 here is the deadline passing; any other error also ends the wait.
        if (ready <= 0) return false;
        char buffer[512];
        const ssize_t got = read(station_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // EIO: every descriptor of the board's end is closed.
        if (got <= 0) return false;
        received_.append(buffer, std::size_t(got));
    }
    return true;
}

std::string StationLink::converse(const std::vector<std::string>& records) {
    received_.clear();
    // If no start line arrives, the text received so far is returned as it is.
    if (!readUntil([](const std::string& text) { return text.find(kStartLine) != std::string::npos; })) {
        return received_;
    }
    // The board holds its end now; from here a closed port means the board test has ended.
    close(board_);
    board_ = -1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // i is the number of prompts needed before record i goes out: record 0 needs none and is
        // sent at once, and record 2 waits for a second prompt.
        const auto asked = [i](const std::string& text) { return occurrences(text, kPrompt) >= int(i); };
        if (!readUntil(asked)) return received_;
        if (write(station_, records[i].data(), records[i].size()) != ssize_t(records[i].size()))
            return received_;
    }
    // The predicate never holds, so this reads until the port closes or the hang limit passes; its
    // result does not matter.
    readUntil([](const std::string&) { return false; });
    return received_;
}

} // namespace zund::testing
