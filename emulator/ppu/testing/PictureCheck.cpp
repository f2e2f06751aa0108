/*
 * Exports the emulator's newest frame into an RGBA picture, hashes its bytes, and moves pictures
 * to and from PNG files through stb_image. Picture tests use it to compare frames by hash or
 * against stored screenshots.
 */
#include "emulator/ppu/testing/PictureCheck.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

#include "emulator/cpu/System.h"
#include "emulator/ppu/FrameExport.h"
#include "emulator/shell/KMRDEmu.h"

namespace KMRD::test {

Picture exportPicture(System& sys, int scale) {
    Picture picture;
    picture.width = 256 * scale;
    picture.height = exportedLines(sys.ppu);
    // Width is 256 times the scale and height is the line count exportedLines gives; the buffer is
    // zeroed before ExportFrame fills it.
    picture.pixels.assign(size_t(picture.width) * picture.height, 0);
    KMRDEmuCore core{};
    core.widthFactor = scale;
    core.ExportFrame(sys, picture.pixels.data());
    return picture;
}

uint64_t pictureHash(const Picture& picture) {
    uint64_t hash = 0xCBF29CE484222325ull;
    const auto* bytes = reinterpret_cast<const uint8_t*>(picture.pixels.data());
    // Four bytes per pixel in memory order, with the FNV-1a offset basis and prime.
    for (size_t i = 0; i < picture.pixels.size() * 4; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::string writePicturePngIn(const Picture& picture, const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name + ".png";
    const int ok = stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.pixels.data(),
                                  picture.width * 4);
    return ok ? path : std::string();
}

Picture readPicturePng(const std::string& path) {
    Picture picture;
    int channels = 0;
    // Asking for 4 channels makes stb_image convert any PNG to RGBA, so the copy of width × height
    // × 4 bytes fits the buffer.
    uint8_t* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (pixels == nullptr) return {};
    picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
    std::memcpy(picture.pixels.data(), pixels, picture.pixels.size() * 4);
    stbi_image_free(pixels);
    return picture;
}

} // namespace KMRD::test
