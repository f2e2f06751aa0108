#pragma once
// Start-up markers on the factory's serial line: each marker is written with its terminating zero byte.
#include <string>
#include <string_view>

namespace zund::tamsel::platform {

inline constexpr const char* kDefaultSerialMarkerPath = "/dev/ttyS2";

class SerialMarker {
public:
    // Tests name an ordinary file that they created; a path that cannot be opened skips the markers.
    explicit SerialMarker(std::string path = kDefaultSerialMarkerPath);

    // Opens the path write-only (appending), writes the marker and a zero byte, closes. Failures are ignored.
    void write(std::string_view marker) const;

private:
    std::string path_;
};

} // namespace zund::tamsel::platform
