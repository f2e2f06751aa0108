#pragma once
// The program's start-up and frame loop run inside the test process, so that a test can look at the
// machine after the loop ended and before the teardown releases it.

#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/shell/ArgumentTable.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/input/VelquorianController.h"

namespace shell_test {

// Work RAM, VRAM, colour and sprite memory, sound RAM and cartridge RAM in one digest.
inline std::vector<uint8_t> machineDigest() {
    KMRD::System& s = *KMRDEmuCore::s_system;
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

class InProcessProgram {
public:
    explicit InProcessProgram(std::vector<std::string> words) : words_(std::move(words)) {
        words_.insert(words_.begin(), "ravik-kmrd");
        for (std::string& word : words_)
            argv_.push_back(word.data());
        argv_.push_back(nullptr);
    }
    // The start-up of main: 0, or the exit status it ended with.
    int32_t Start() {
        resetStartupDefaults();
        beginArguments(int(words_.size()), argv_.data());
        g_settings.controller = &g_velquorianController;
        return initEmulatorProcess();
    }
    // Runs the frame loop until it ends; the machine stays loaded until Finish.
    int32_t Run() {
        runMainLoop();
        return g_settings.exitStatus;
    }
    void Finish() {
        teardownEmulator();
        resetStartupDefaults();
    }

private:
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

} // namespace shell_test
