/*
 * Opens the link to the station PC, sets it raw at 9600 baud with 8 data bits, no parity, one stop
 * bit and no flow control, and polls it. open drops any input that arrived before the settings
 * took effect, so a burst sent earlier is never read. receive waits with select in two-second
 * slices, pauses after every wake-up, then takes what one read gives, and it never returns without
 * data. send retries only a write interrupted by a signal.
 */
#include "factory/mb-test/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zund::factory {
namespace {

// A timeout only starts another round, so receive has no overall time limit.
constexpr int kSelectSeconds = 2;
// The PC sends its record as one burst; the pause lets all of it arrive before the one read.
constexpr auto kBurstPause = std::chrono::milliseconds(500);

bool setUp(int descriptor) {
    termios settings{};
    if (tcgetattr(descriptor, &settings) != 0) {
        std::perror("tcgetattr");
        return false;
    }
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    settings.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    // Input bytes arrive unchanged: no break handling, no CR/NL translation, no stripping to 7
    // bits and no XON/XOFF.
    settings.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    settings.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
    settings.c_oflag &= ~tcflag_t(OPOST);
    // With both at zero, read returns at once with whatever is buffered, possibly nothing, so all
    // the waiting is left to select.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    tcflush(descriptor, TCIFLUSH);
    if (tcsetattr(descriptor, TCSANOW, &settings) != 0) {
        std::perror("tcsetattr");
        return false;
    }
    return true;
}

} // namespace

bool SerialPort::open(const std::string& path) {
    close();
    // Close-on-exec: the graphics program started later must not hold the port.
    descriptor_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ < 0) {
        std::perror("open /dev/ttyS2");
        return false;
    }
    if (!setUp(descriptor_)) {
        close();
        return false;
    }
    return true;
}

void SerialPort::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

void SerialPort::send(std::string_view text) {
    ssize_t written;
    do {
        written = ::write(descriptor_, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    if (written != ssize_t(text.size())) std::perror("write");
}

std::string SerialPort::receive(std::size_t size) {
    std::string received(size, '\0');
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(descriptor_, &readable);
        timeval timeout{kSelectSeconds, 0};
        const int ready = select(descriptor_ + 1, &readable, nullptr, nullptr, &timeout);
        if (ready < 0) std::perror("select()");
        // The pause also follows a timeout or a select error, so an idle round takes two and a
        // half seconds.
        std::this_thread::sleep_for(kBurstPause);
        if (ready <= 0 || !FD_ISSET(descriptor_, &readable)) continue;
        // A read of zero bytes or a failed read goes round again, so only received bytes end the
        // loop.
        const ssize_t got = ::read(descriptor_, received.data(), size);
        if (got > 0) {
            received.resize(std::size_t(got));
            return received;
        }
    }
}

} // namespace zund::factory
