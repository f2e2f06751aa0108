// Faults, the call journal and the kernel log, with printk and dev_printk.
#include <cstdarg>
#include <cstdio>

#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/StandInParts.h"
#include "platform/kernel/include/linux/device.h"
#include "platform/kernel/include/linux/printk.h"

namespace platform::kernel {
namespace {

// Apart from the state lock: parts record while they hold it.
std::mutex recordsLock;
std::vector<std::string> faultList;
std::vector<std::string> journalList;
std::vector<std::string> logList;
// Per thread; set by setInterruptContext and read by mightSleep.
thread_local bool inInterrupt = false;

// The first pass measures on a copy, because vsnprintf consumes the va_list it is given. Zero or a
// negative length gives an empty string.
std::string formatted(const char* format, std::va_list arguments) {
    std::va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    // size + 1 lets vsnprintf write its terminating nul over the string's own terminator.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

void resetRecords() {
    std::lock_guard lock(recordsLock);
    faultList.clear();
    journalList.clear();
    logList.clear();
}

} // namespace

namespace internal {

// A function-local static, so it exists on first use whatever order the files start in.
std::mutex& stateLock() {
    static std::mutex lock;
    return lock;
}

void fault(const std::string& text) {
    std::lock_guard lock(recordsLock);
    faultList.push_back(text);
}

void journal(const std::string& line) {
    std::lock_guard lock(recordsLock);
    journalList.push_back(line);
}

void logLine(const std::string& line) {
    std::lock_guard lock(recordsLock);
    logList.push_back(line);
}

void mightSleep(const char* call) {
    if (inInterrupt) fault(std::string(call) + " in interrupt context (it may sleep)");
}

void sleepingCall(const char* call, const std::string& details) {
    journal(call + (" " + details));
    mightSleep(call);
}

void setInterruptContext(bool inside) {
    inInterrupt = inside;
}

// Records only reset with the test's settings, so faults, journal and log outlive a load and its
// unload.
const Part recordsPart = {
    [](std::vector<std::string>&) {},
    [] {},
    [] {},
    resetRecords,
};

} // namespace internal

std::vector<std::string> faults() {
    std::lock_guard lock(recordsLock);
    return faultList;
}

std::vector<std::string> journal() {
    std::lock_guard lock(recordsLock);
    return journalList;
}

void clearJournal() {
    std::lock_guard lock(recordsLock);
    journalList.clear();
}

std::vector<std::string> kernelLog() {
    std::lock_guard lock(recordsLock);
    return logList;
}

} // namespace platform::kernel

extern "C" int printk(const char* fmt, ...) {
    std::va_list arguments;
    va_start(arguments, fmt);
    std::string line = platform::kernel::formatted(fmt, arguments);
    va_end(arguments);
    // The length includes a trailing newline, counted before it is dropped.
    const int length = static_cast<int>(line.size());
    if (!line.empty() && line.back() == '\n') line.pop_back();
    platform::kernel::internal::logLine(line);
    return length;
}

extern "C" void dev_printk(const char* level, const struct device* dev, const char* fmt, ...) {
    std::va_list arguments;
    va_start(arguments, fmt);
    std::string text = platform::kernel::formatted(fmt, arguments);
    va_end(arguments);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // The line is the level, the device's init_name (or "(device)" when the device or its name is
    // null), ": " and the text, with no space after the level.
    const char* name = dev != nullptr && dev->init_name != nullptr ? dev->init_name : "(device)";
    platform::kernel::internal::logLine(std::string(level) + name + ": " + text);
}
