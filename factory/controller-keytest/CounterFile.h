#pragma once
// The key test's counters of tested, passed and failed pads, kept between runs and program starts in a
// text file of three lines "[TOTAL]:n", "[OK]:n", "[NG]:n".
#include <string>
#include <string_view>

namespace zund::factory {

struct Counters {
    int total = 0;
    int ok = 0;
    int ng = 0;

    // One tested pad: TOTAL and OK (passed) or NG one up. A count at INT_MAX stays there: no count wraps.
    void countPad(bool passed);

    bool operator==(const Counters&) const = default;
};

// The counts of a counter file's text: the first line containing "TOTAL", then from the line after it the
// first containing "OK", then "NG"; each the decimal number after the line's first ':'. A name not found
// (its search then starts where the previous one did), a line without digits or a number no count can
// hold (negative, or above INT_MAX: a damaged line) counts 0.
Counters parseCounters(std::string_view text);
std::string formatCounters(const Counters& counters);

enum class CounterFileState : uint8_t {
    read,
    missing,     // no such file yet: counts from 0, and the next write makes it
    unreadable,  // something is there that cannot be read: it is left alone
};

// The counters kept in one file. An unreadable file is never overwritten: its counts stay in memory.
class CounterFile {
public:
    // `path` empty: refused (too long); nothing is read or written.
    explicit CounterFile(std::string path) : path_(std::move(path)) {}

    // "File open error" on standard output when the file cannot be read.
    CounterFileState read();
    // Atomically, then sync(); "File creation failed" when it cannot be written.
    void write();

    Counters counters;

private:
    std::string path_;
    bool writable_ = false;
};

} // namespace zund::factory
