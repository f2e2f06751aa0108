#pragma once
// A frame an event script captured (a PNG), read back as RGB pixels.
#include <cstddef>
#include <ostream>
#include <stb_image.h>
#include <string>

namespace zund::diag::testing {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Rgb& p) { return out << p.r << " " << p.g << " " << p.b; }

class CapturedFrame {
public:
    explicit CapturedFrame(const std::string& path) : pixels_(stbi_load(path.c_str(), &width, &height, &channels_, 3)) {}
    ~CapturedFrame() { stbi_image_free(pixels_); }
    CapturedFrame(const CapturedFrame&) = delete;
    CapturedFrame& operator=(const CapturedFrame&) = delete;

    // False when the file is missing or no PNG.
    bool loaded() const { return pixels_ != nullptr; }
    // The pixel at (x, y), top row first; inside the frame only.
    Rgb at(int x, int y) const {
        const unsigned char* p = pixels_ + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        return Rgb{p[0], p[1], p[2]};
    }

    int width = 0;
    int height = 0;

private:
    int channels_ = 0;
    unsigned char* pixels_;
};

} // namespace zund::diag::testing
