// mkhostilecorpus ROM DIRECTORY: writes the hostile ROM-image seeds around a raw ROM.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "emulator/shell/fuzz/HostileImages.h"

int main(int argc, char** argv) {
    // Exit status 2 for wrong usage, 1 for an unreadable ROM or a failed write.
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkhostilecorpus ROM DIRECTORY\n");
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "mkhostilecorpus: cannot read %s\n", argv[1]);
        return 1;
    }
    // The whole file is taken as ROM bytes; an empty file still produces images.
    const std::vector<uint8_t> rom{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    // Creates missing parents as well and accepts an existing directory; on failure it throws
    // std::filesystem::filesystem_error.
    std::filesystem::create_directories(argv[2]);
    for (const fuzz::HostileImage& image : fuzz::hostileImages(rom)) {
        // ofstream truncates, so files from an earlier run are replaced.
        std::ofstream output(std::filesystem::path(argv[2]) / (image.name + ".vxrom"), std::ios::binary);
        output.write(reinterpret_cast<const char*>(image.bytes.data()), std::streamsize(image.bytes.size()));
        // The first failed write ends the run with status 1, leaving the images already written.
        if (!output) return 1;
    }
    return 0;
}
