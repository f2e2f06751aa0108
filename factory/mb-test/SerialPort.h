#pragma once
// The board's serial port to the station PC: 9600 baud, 8 data bits, no parity, 1 stop bit, raw, polled.
// Every protocol line and every progress text goes out through send.
#include <cstddef>
#include <string>
#include <string_view>

namespace zund::factory {

class SerialPort {
public:
    SerialPort() = default;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort() { close(); }

    // Opens and sets up the port with pending input dropped; false after a perror line.
    bool open(const std::string& path);
    void close();

    // A short write prints a perror line and is not retried.
    void send(std::string_view text);
    // Waits until the port has something, then returns what one read gives (at most `size` bytes).
    std::string receive(std::size_t size);

private:
    int descriptor_ = -1;
};

} // namespace zund::factory
