// sample_menu_capture_check <capture.bmp> <golden.png> <output folder> [x,y=RRGGBB ...]
// Compares a menu capture with its golden picture (the engine tests' tolerance: 8 per channel on 0.2 % of
// the pixels) and checks the given pixels within 3 per channel. Exit 0 when all holds; otherwise 1 with the
// reasons, and actual.png and diff.png in the output folder.
#include "engine/testing/ImageComparison.h"

#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: sample_menu_capture_check <capture.bmp> <golden.png> <output folder> "
                             "[x,y=RRGGBB ...]\n");
        return 2;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(argv[1], &width, &height, &channels, 4);
    if (pixels == nullptr) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[1], stbi_failure_reason());
        return 1;
    }
    dwen::testing::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);

    bool ok = true;
    for (int i = 4; i < argc; ++i) {
        int x = 0;
        int y = 0;
        unsigned expected = 0;
        if (std::sscanf(argv[i], "%d,%d=%x", &x, &y, &expected) != 3 || x < 0 || y < 0 || x >= width || y >= height) {
            std::fprintf(stderr, "bad pixel check '%s' for a %dx%d capture\n", argv[i], width, height);
            return 2;
        }
        const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        const unsigned actual = static_cast<unsigned>(p[0]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[2];
        for (int shift = 0; shift <= 16; shift += 8) {
            if (std::abs(static_cast<int>((actual >> shift) & 0xff) - static_cast<int>((expected >> shift) & 0xff)) > 3) {
                std::printf("pixel %d,%d is %06x, expected %06x\n", x, y, actual, expected);
                ok = false;
                break;
            }
        }
    }
    const dwen::testing::ImageComparison comparison =
        dwen::testing::CompareWithGolden(image, argv[2], argv[3], dwen::testing::ImageTolerance{8, 0.002});
    if (!comparison.matches) {
        std::printf("capture differs from %s: %s (pictures in %s)\n", argv[2], comparison.message.c_str(), argv[3]);
        ok = false;
    }
    return ok ? 0 : 1;
}
