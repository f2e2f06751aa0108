// Helpers shared by the save-format tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <openssl/evp.h>

#include "emulator/cpu/System.h"

namespace shell_test {

// Little-endian 32-bit word at `at`.
inline uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// One digest over work RAM, VRAM, colour memory, sprite memory, sound RAM and cartridge RAM: the
// memories the fixtures change.
inline std::vector<uint8_t> frameHash(KMRD::System& s) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
    EVP_DigestUpdate(context, s.workRam, KMRD::System::kWorkRamSize);
    EVP_DigestUpdate(context, s.ppu.pVram, KMRD::KPPU::kVramSize);
    EVP_DigestUpdate(context, s.ppu.aCgram, sizeof s.ppu.aCgram);
    EVP_DigestUpdate(context, s.ppu.sprites.aOam, sizeof s.ppu.sprites.aOam);
    EVP_DigestUpdate(context, s.audio.cpu.ram, sizeof s.audio.cpu.ram);
    if (s.cartridgeRam != nullptr) EVP_DigestUpdate(context, s.cartridgeRam, s.cartridgeRamSize);
    std::vector<uint8_t> digest(20);
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest.data(), &length);
    EVP_MD_CTX_free(context);
    return digest;
}

} // namespace shell_test
