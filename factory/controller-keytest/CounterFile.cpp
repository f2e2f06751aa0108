/*
 * Converts counter text to and from Counters and keeps it in one file. read() takes the whole file
 * or nothing and decides whether write() may later replace it. write() replaces the file
 * atomically, then calls sync() so the counts reach the disk.
 */
#include "factory/controller-keytest/CounterFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/io/AtomicFile.h"

namespace zund::factory {
namespace {

// The decimal number after the line's first ':'; 0 without one or for one outside 0..INT_MAX.
int counterValue(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return 0;
    const std::string value(line.substr(colon + 1));
    // strtoll skips leading spaces and stops at the first non-digit, so "[OK]:12x" gives 12. An
    // overflow clamps to LLONG_MAX, which the range check turns into 0.
    const long long number = std::strtoll(value.c_str(), nullptr, 10);
    return number < 0 || number > INT_MAX ? 0 : int(number);
}

void countUp(int& count) {
    // Saturates rather than wrapping to a negative count.
    if (count < INT_MAX) ++count;
}

// Whole file or nothing: false with errno set when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& text) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved because close() may change errno before the caller reads it.
            const int error = errno;
            close(descriptor);
            errno = error;
            return false;
        }
        if (got == 0) break;
        text.append(buffer, std::size_t(got));
    }
    close(descriptor);
    return true;
}

} // namespace

void Counters::countPad(bool passed) {
    countUp(total);
    countUp(passed ? ok : ng);
}

Counters parseCounters(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // A last line without a newline is taken whole, and a trailing newline adds no empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    Counters counters;
    std::size_t from = 0;
    // For example, "[TOTAL]:5\n[OK]:3\n[NG]:2" gives 5, 3 and 2. Each name is searched for from
    // the line after the previous match.
    for (const auto& [name, count] : {std::pair{"TOTAL", &counters.total}, {"OK", &counters.ok}, {"NG", &counters.ng}}) {
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (lines[i].find(name) == std::string_view::npos) continue;
            *count = counterValue(lines[i]);
            from = i + 1;
            break;
        }
    }
    return counters;
}

std::string formatCounters(const Counters& counters) {
    // The longest text, three labels with 11-character numbers, is 54 characters plus the
    // terminator.
    char text[96];
    std::snprintf(text, sizeof text, "[%s]:%d\n[%s]:%d\n[%s]:%d\n", "TOTAL", counters.total, "OK", counters.ok, "NG",
                  counters.ng);
    return text;
}

CounterFileState CounterFile::read() {
    std::string text;
    if (!path_.empty() && readWholeFile(path_, text)) {
        counters = parseCounters(text);
        writable_ = true;
        return CounterFileState::read;
    }
    // errno is only consulted for a non-empty path. An empty path counts as unreadable, so it is
    // never written.
    const bool missing = !path_.empty() && errno == ENOENT;
    std::printf("File open error\n");
    writable_ = missing;
    if (!missing) return CounterFileState::unreadable;
    // A missing file starts from zero; an unreadable one keeps whatever counts are already in
    // memory.
    counters = {};
    return CounterFileState::missing;
}

void CounterFile::write() {
    if (!writable_) return;
    // Writes only after a read that succeeded or found no file.
    if (!io::WriteFileAtomically(path_, formatCounters(counters))) {
        std::printf("File creation failed\n");
        return;
    }
    // Flushes every filesystem, not just this file's.
    sync();
}

} // namespace zund::factory
