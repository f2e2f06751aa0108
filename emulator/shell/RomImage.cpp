// Start-up step 5: the .vxrom file read whole into a buffer of at least 8 MiB, and its MD5.
#include <cstdio>
#include <cstring>
#include <new>
#include <openssl/evp.h>

#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/input/InputLog.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/Startup.h"

namespace {

// Every image buffer is at least this large, and the bytes past the file are zeroed.
constexpr long kMinimumCapacity = 8 * 1024 * 1024;
// No image of the library comes near this; a larger file is refused before anything is allocated.
constexpr long kMaximumImageBytes = 256 * 1024 * 1024;

constexpr int32_t kStatusUnreadableRom = -15;
constexpr int32_t kRomStatusBadImage = 15;

// Writes 32 hex digits; each snprintf also writes a terminating zero, which leaves hex[32] as the
// end of the string.
bool md5Hex(const uint8_t* data, size_t size, char (&hex)[33]) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data, size, digest, &length, EVP_md5(), nullptr) != 1 || length != 16) return false;
    for (unsigned int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return true;
}

} // namespace

// Uses the buffer's own release function when it has one, and delete[] otherwise; the buffer is
// then reset, so a second call frees nothing.
void releaseRomImage(RomImageBuffer& buffer) {
    if (buffer.release != nullptr)
        buffer.release(buffer.data, buffer.size);
    else
        delete[] buffer.data;
    buffer = RomImageBuffer{};
}

// A file that cannot be opened, seeked or measured, one above 256 MiB, or one that fails to read
// in full all return -15 after one log line.
int32_t readRomImage(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    long size = -1;
    if (file != nullptr && std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    uint8_t* data = nullptr;
    uint32_t capacity = 0;
    if (size >= 0) data = allocateRomImage(size_t(size), capacity);
    const bool read = data != nullptr && std::fseek(file, 0, SEEK_SET) == 0 &&
                      std::fread(data, 1, size_t(size), file) == size_t(size);
    if (file != nullptr) std::fclose(file);
    if (!read) {
        delete[] data;
        logMessage("Couldn't load ROM %s\n", path.c_str());
        return kStatusUnreadableRom;
    }
    return acceptRomImage(data, uint32_t(size), uint32_t(capacity), path);
}

uint8_t* allocateRomImage(size_t size, uint32_t& capacity) {
    if (size > size_t(kMaximumImageBytes)) return nullptr;
    // A 3 MiB file gets an 8 MiB buffer, while a 10 MiB file gets exactly 10 MiB.
    capacity = uint32_t(size > size_t(kMinimumCapacity) ? size : size_t(kMinimumCapacity));
    return new (std::nothrow) uint8_t[capacity];
}

int32_t acceptRomImage(uint8_t* data, uint32_t size, uint32_t capacity, const std::string& path) {
    // The buffer belongs to g_settings from here on, even when the header check fails, so teardown
    // frees it.
    releaseRomImage(g_settings.romImage);
    g_settings.romImage = RomImageBuffer{data, capacity, nullptr};
    g_settings.romFileSize = int32_t(size);

    // The first two bytes must be 00 01. A failure here returns positive 15, unlike the -15 of an
    // unreadable file.
    if (size < 2 || data[0] != 0x00 || data[1] != 0x01) {
        logMessage("Bad .vxrom format !\n");
        return kRomStatusBadImage;
    }
    // Zeroes the tail from the end of the file up to the capacity.
    std::memset(data + size, 0, size_t(capacity - size));
    if (!md5Hex(data, size_t(size), g_settings.romMd5Hex)) {
        logMessage("Couldn't load ROM %s\n", path.c_str());
        return kStatusUnreadableRom;
    }
    // When recording, the input log notes the image's MD5.
    if (g_inputLog.mode == InputLog::kRecord) {
        g_inputLog.Append("# RomMd5: ");
        g_inputLog.Append(g_settings.romMd5Hex);
        g_inputLog.Append("\n");
    }
    return 0;
}
