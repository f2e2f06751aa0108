/*
 * Runs the board's memory and flash checks, each sending its progress and verdict lines over the
 * serial port. checkMemory takes the first number on the first line of the meminfo file and
 * compares it with the kB bounds. checkFlash sends the sizes of the nand partitions, writes and
 * reads back a zero-filled test file, relays the df -h output and sends the summed size of three
 * file systems. Only the read-back and the df run decide the flash verdict. Every path goes
 * through devicePath first.
 */
#include "factory/mb-test/BoardChecks.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/statfs.h>
#include <unistd.h>

#include "factory/mb-test/SerialPort.h"
#include "platform/paths/DevicePath.h"

namespace zund::factory {
namespace {

// The memory size must be above 250000 and at most 259999 kB: 255000 passes, while 250000 and
// 260000 fail.
constexpr long long kMemoryAbove = 250000; // kB
constexpr long long kMemoryAtMost = 259999;
constexpr std::size_t kFlashTestSize = 1024;
// The flash total in MiB must lie strictly between 360 and 600.
constexpr int kFlashSizeAbove = 360; // MiB
constexpr int kFlashSizeBelow = 600;

// The file systems that make up the flash, with the message of a failing statfs.
struct FlashFileSystem {
    const char* path;
    const char* error;
};
// When statfs fails for a file system, its message is sent and that system adds nothing to the
// total.
constexpr FlashFileSystem kFlashFileSystems[] = {
    {"/", "get nandflash1 info error!\n"},
    {"/var/lib", "get nandflash2 info error!\n"},
    {"/dev", "get nandflash4 info error!\n"},
};

// The partition table's "nand" lines: each one's name and block count (the number before the name).
void sendNandPartitions(SerialPort& port) {
    const std::string path = platform::devicePath("/proc/partitions");
    if (access(path.c_str(), F_OK) != 0) {
        port.send("/proc/partitions isn't exist!\n");
        return;
    }
    port.send("/proc/partitions is exist!\n");
    std::ifstream file(path);
    long long total = 0;
    std::string line;
    while (std::getline(file, line)) {
        // Only the text before "nand" is split into words. Each word overwrites blocks, so the
        // last word decides, and it gives 0 when it is not a number. For example "  31  1  65536
        // nanda" gives 65536.
        const std::size_t name = line.find("nand");
        if (name == std::string::npos) continue;
        std::istringstream words(line.substr(0, name));
        std::string word;
        long long blocks = 0;
        while (words >> word) {
            long long number = 0;
            const auto parsed = std::from_chars(word.data(), word.data() + word.size(), number);
            blocks = parsed.ec == std::errc() ? number : 0;
        }
        total += blocks;
        // Five characters starting at "nand", for example "nanda".
        port.send(line.substr(name, 5) + " size =" + std::to_string(blocks) + "\n");
    }
    port.send("NAND Total Size =" + std::to_string(total) + "\n");
}

// 1 when the bytes read back equal those written, 0 when not, -1 when the file cannot be made.
int writeReadTest(SerialPort& port) {
    // "wb+" creates or truncates the file and allows reading it back; the glibc "e" flag sets
    // close-on-exec.
    FILE* file = std::fopen(platform::devicePath("/var/lib/hallvex/BinaryTest").c_str(), "wb+e");
    if (file == nullptr) {
        std::printf("fopen failed!\n");
        port.send("BinaryTest fopen failed!\n");
        return -1;
    }
    port.send("BinaryTest is exist!\n");
    // written is all zeros and read starts as all 0xFF, so a short or failed read cannot match by
    // chance.
    const std::array<uint8_t, kFlashTestSize> written{};
    std::array<uint8_t, kFlashTestSize> read;
    read.fill(0xFF);
    // The steps short-circuit, so a failure at any step gives 0. fflush makes write errors appear
    // before the read-back.
    const bool same = std::fwrite(written.data(), 1, written.size(), file) == written.size() &&
                      std::fflush(file) == 0 && std::fseek(file, 0, SEEK_SET) == 0 &&
                      std::fread(read.data(), 1, read.size(), file) == read.size() && read == written;
    std::fclose(file);
    return same ? 1 : 0;
}

bool sendDiskUsage(SerialPort& port) {
    port.send("df -h content: \n");
    // A fixed command: nothing from outside reaches the shell.
    FILE* output = popen("df -h", "re");
    if (output == nullptr) {
        port.send("df -h read command failed!\n");
        return false;
    }
    char line[512];
    // An output line longer than 511 characters is sent in several pieces.
    while (std::fgets(line, sizeof line, output) != nullptr)
        port.send(line);
    pclose(output);
    return true;
}

void sendFlashSize(SerialPort& port) {
    float bytes = 0;
    for (const FlashFileSystem& system : kFlashFileSystems) {
        struct statfs info {};
        if (statfs(platform::devicePath(system.path).c_str(), &info) != 0) {
            port.send(system.error);
            continue;
        }
        // Each file system adds its block size times its block count, in bytes.
        bytes += float(info.f_bsize) * float(info.f_blocks);
    }
    // 1048576 bytes make one MiB, and the cast drops the fraction.
    const int size = int(bytes / 1048576.0f);
    port.send("NAND Size: " + std::to_string(size) + "\n");
    port.send(size > kFlashSizeAbove && size < kFlashSizeBelow ? "NAND Size is OK! \n"
                                                               : "NAND Size is NG! \n");
}

} // namespace

bool checkMemory(SerialPort& port) {
    const std::string path = platform::devicePath("/proc/meminfo");
    if (access(path.c_str(), F_OK) != 0) {
        port.send("/proc/meminfo isn't exist!\n");
        return false;
    }
    std::ifstream file(path);
    if (!file) {
        port.send("open /proc/meminfo error!\n");
        return false;
    }
    port.send("/proc/meminfo  is exist!\n");
    std::string line;
    std::getline(file, line);
    port.send(line + "\n");
    // Takes the first run of digits, for example "MemTotal:   255012 kB" gives "255012".
    const std::size_t first = line.find_first_of("0123456789");
    const std::string digits = first == std::string::npos
                                   ? ""
                                   : line.substr(first, line.find_first_not_of("0123456789", first) - first);
    long long size = 0;
    // No digits, or too many for the number: no memory size this board could have.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), size).ec != std::errc()) size = 0;
    std::printf("DDR size is %lld\n", size);
    // The digits are sent as read, even when the parse above fell back to 0.
    port.send("DDR size: " + digits + "\n");
    const bool passed = size > kMemoryAbove && size <= kMemoryAtMost;
    port.send(passed ? "DDR Test OK! \n" : "DDR Test NG! \n");
    return passed;
}

bool checkFlash(SerialPort& port) {
    sendNandPartitions(port);
    const int written = writeReadTest(port);
    port.send("NAND RW result i: " + std::to_string(written) + "\n");
    const bool listed = sendDiskUsage(port);
    sendFlashSize(port);
    // The partition and statfs sizes sent above do not affect the verdict.
    const bool passed = written == 1 && listed;
    port.send(passed ? "NAND Test OK! \n" : "NAND Test NG! \n ");
    return passed;
}

} // namespace zund::factory
