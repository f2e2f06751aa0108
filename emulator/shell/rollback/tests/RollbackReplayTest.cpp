// A rollback recording of a real machine, replayed from its directory: the snapshots become
// StateSaver ".break" files, and the replay walks the segments to the machine the recording ended with.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "base/tests/TemporaryDirectory.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/rollback/RollbackSession.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace {

using zund::testing::TemporaryDirectory;

// Work RAM, VRAM, colour and sprite memory, sound RAM and cartridge RAM in one digest.
std::vector<uint8_t> machineHash() {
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

class RollbackReplay : public shell_test::LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        resetStartupDefaults();
        g_inputLog = InputLog();
        RollbackOptions::s_published.store(&options);
        g_settings.runMode.store(kRunModeFrame);
    }
    void TearDown() override {
        RollbackOptions::s_published.store(nullptr);
        g_rollbackRecorder.reset();
        g_inputLog = InputLog();
        resetStartupDefaults();
        LoadTest::TearDown();
    }
    // One pass of the frame loop as the main loop makes it, without the poll and the display.
    bool frame() {
        if (g_rollbackRecorder->Update(input) != 0) return false;
        if (!g_settings.paused) {
            emu.RunFrame();
            g_inputLog.EndFrame();
        }
        rollbackFrameEnd();
        return true;
    }
    RollbackOptions options;
    SdlInput input;  // no pad: no replay control is pressed
};

TEST_F(RollbackReplay, ReplayReachesTheRecordedMachine) {
    const std::vector<uint8_t> image = shell_test::readBinary(PPUPORTS_IMAGE);
    TemporaryDirectory directory;
    options.snapshotPeriod = 60;
    options.outputDirectory = directory.Path().string();
    ASSERT_EQ(load(image), 0) << output;
    ASSERT_EQ(startRollbackSession(1), 0);
    g_inputLog.Begin();
    for (int f = 0; f < 200; ++f) {
        if (f == 199) g_settings.runMode.store(kRunModeQuit);
        ASSERT_TRUE(frame());
    }
    const std::vector<uint8_t> recorded = machineHash();
    const std::vector<uint8_t> last = shell_test::readBinary((directory / "4.break").c_str());
    ASSERT_TRUE(statesaver::Read(1, *KMRDEmuCore::s_system, last.data(), uint32_t(last.size())));
    emu.Unload();
    g_rollbackRecorder.reset();
    g_settings.runMode.store(kRunModeFrame);

    ASSERT_EQ(load(image), 0) << output;
    options.inputDirectory = directory.Path().string();
    ASSERT_EQ(startRollbackSession(2), 0);
    ASSERT_EQ(g_rollbackRecorder->count, 5u);
    const std::vector<uint8_t> start = machineHash();
    int frames = 0;
    while (!g_settings.paused && frames < 400) {
        ASSERT_TRUE(frame());
        if (!g_settings.paused) ++frames;
    }
    EXPECT_EQ(frames, 200) << "the four closed segments are played, then the final state pauses";
    EXPECT_EQ(g_rollbackRecorder->current, 4u);
    EXPECT_NE(machineHash(), start);
    EXPECT_EQ(machineHash(), recorded);
}

} // namespace
