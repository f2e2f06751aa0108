#pragma once
// The board's own checks of its memory size and its flash, each telling the station PC what it found.
namespace zund::factory {

class SerialPort;

// MemTotal of /proc/meminfo within the board's 256 MB (more than 250000 kB, at most 259999 kB).
bool checkMemory(SerialPort& port);

// 1024 bytes written to the flash and read back; the partition and file-system sizes are sent as
// information only.
bool checkFlash(SerialPort& port);

} // namespace zund::factory
