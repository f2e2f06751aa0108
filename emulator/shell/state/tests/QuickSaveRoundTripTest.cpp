// The round trip of the fixture programs: run 300 frames, save, run 300 more hashing the memories
// each frame; a fresh console loads the save and runs 300 frames to the same hashes.
#include <openssl/evp.h>

#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/tests/LoadSupport.h"

namespace shell_test {
namespace {

constexpr int kFrames = 300;

// One digest over work RAM, VRAM, colour memory, sprite memory, sound RAM and cartridge RAM.
std::vector<uint8_t> frameHash(KMRD::System& s) {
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

using QuickSaveRoundTrip = LoadTest;

TEST_F(QuickSaveRoundTrip, FixturesRunOnAlike) {
    for (const char* path : {LOADCHECK_IMAGE, SRAMWRITER_IMAGE, SRAMSPAM_IMAGE, TALLY_IMAGE}) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> file = readBinary(path);
        ASSERT_EQ(load(file), 0) << output;
        for (int frame = 0; frame < kFrames; ++frame) emu.RunFrame();
        std::vector<uint8_t> save(quicksave::boundFor(*KMRDEmuCore::s_system));
        save.resize(emu.SaveData(1, save.data(), uint32_t(save.size()), 0));
        ASSERT_FALSE(save.empty());
        std::vector<std::vector<uint8_t>> expected;
        for (int frame = 0; frame < kFrames; ++frame) {
            emu.RunFrame();
            expected.push_back(frameHash(*KMRDEmuCore::s_system));
        }
        emu.Unload();

        ASSERT_EQ(load(file), 0) << output;
        ASSERT_EQ(emu.LoadData(1, save.data(), uint32_t(save.size()), 0, nullptr), save.size());
        int differing = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            emu.RunFrame();
            if (frameHash(*KMRDEmuCore::s_system) != expected[size_t(frame)]) ++differing;
        }
        EXPECT_EQ(differing, 0);
        emu.Unload();
    }
}

} // namespace
} // namespace shell_test
