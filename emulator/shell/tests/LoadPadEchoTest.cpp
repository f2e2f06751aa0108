// Determinism of the input log with the padecho fixture: scripted virtual pads drive the console
// while the global log records; the recorded text, played in a fresh console without pads, gives the
// same pad words every frame and the same work RAM and cartridge RAM at frame 600.
#include <array>
#include <functional>
#include <cstring>

#include "emulator/cpu/System.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/input/PollInput.h"
#include "emulator/shell/input/VelquorianController.h"
#include "emulator/shell/tests/LoadSupport.h"

namespace shell_test {
namespace {

constexpr int kFrames = 600;

struct EchoRun {
    std::vector<std::array<uint32_t, 4>> words;
    uint64_t workRamHash = 0;
    uint32_t cartridgeValue = 0;  // XOR of the frames' serial words with the value found at the load
    uint16_t autoWords[4] = {};
    uint16_t serialWords[2] = {};
    uint16_t frames = 0;
};

uint64_t fnv1a(const uint8_t* bytes, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

uint16_t word(const uint8_t* bytes, uint32_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }

class PadEchoReplay : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        g_inputLog = InputLog();
        g_settings.emu = &emu;
        g_settings.runMode.store(kRunModeFrame);
        g_settings.paused = 0;
    }
    void TearDown() override {
        LoadTest::TearDown();
        SDL_Quit();
        g_inputLog = InputLog();
        g_settings.emu = nullptr;
        g_settings.runMode.store(kRunModeLoad);
    }

    // Loads padecho with `controller` (four players), runs 600 frames through the poll and the log's
    // frame end; `beforeFrame` sets the pads of frame f.
    EchoRun run(velquorian_controller& controller, const std::function<void(int)>& beforeFrame) {
        EchoRun result;
        image = readBinary(PADECHO_IMAGE);
        const size_t size = image.size();
        image.resize(8 * 1024 * 1024, 0);
        EXPECT_EQ(emu.Load(image.data(), uint32_t(size), &controller), 0);
        controller.SetPlayerCount(4);
        const uint8_t* cartridgeRam = KMRDEmuCore::s_system->cartridgeRam;
        const uint32_t initial = uint32_t(word(cartridgeRam, 0)) | uint32_t(word(cartridgeRam, 2)) << 16;
        for (int f = 0; f < kFrames; ++f) {
            beforeFrame(f);
            pollInput(controller);
            emu.RunFrame();
            endFrameInputs(controller, false);
            result.words.push_back({controller.padWords[0], controller.padWords[1], controller.padWords[2],
                                    controller.padWords[3]});
        }
        KMRD::System& sys = *KMRDEmuCore::s_system;
        result.workRamHash = fnv1a(sys.workRam, sizeof sys.workRam);
        result.cartridgeValue = initial ^ (uint32_t(word(sys.cartridgeRam, 0)) | uint32_t(word(sys.cartridgeRam, 2)) << 16);
        for (uint32_t i = 0; i < 4; ++i) result.autoWords[i] = word(sys.workRam, 2 * i);
        result.serialWords[0] = word(sys.workRam, 8);
        result.serialWords[1] = word(sys.workRam, 10);
        result.frames = word(sys.workRam, 12);
        emu.Unload();
        return result;
    }
};

TEST_F(PadEchoReplay, RecordedLogReplaysTheSameRun) {
    // Recording: two virtual pads with a pseudo-random button sequence.
    std::vector<int> attached;
    for (const char* name : SdlInput::kSlotNames) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        attached.push_back(SDL_JoystickAttachVirtualEx(&desc));
    }
    velquorian_controller recorder;
    g_inputLog.Begin();
    uint32_t seed = 12345;
    const EchoRun recorded = run(recorder, [&](int) {
        for (int slot = 0; slot < 2; ++slot) {
            if (recorder.gameControllers[slot] == nullptr) continue;
            SDL_Joystick* joystick = SDL_GameControllerGetJoystick(recorder.gameControllers[slot]);
            for (const PadButtonMapping& mapping : kPadButtonTable) {
                seed = seed * 1103515245u + 12345u;
                SDL_JoystickSetVirtualButton(joystick, mapping.button, (seed >> 16) % 4 == 0 ? 1 : 0);
            }
        }
        SDL_GameControllerUpdate();
    });
    const std::string text(g_inputLog.Text());
    recorder.CloseAll();
    for (int index : attached) SDL_JoystickDetachVirtual(index);

    // The pads really moved, and both read paths saw the same words.
    uint32_t xorPad1 = 0, xorPad2 = 0;
    for (int f = 1; f < kFrames; ++f) {
        xorPad1 ^= recorded.words[size_t(f)][0];
        xorPad2 ^= recorded.words[size_t(f)][1];
    }
    EXPECT_NE(xorPad1, 0u);
    EXPECT_GT(recorded.frames, 590);
    EXPECT_EQ(recorded.serialWords[0], recorded.autoWords[0]);
    EXPECT_EQ(recorded.serialWords[1], recorded.autoWords[1]);
    EXPECT_EQ(recorded.cartridgeValue, uint32_t(recorded.serialWords[0]) | uint32_t(recorded.serialWords[1]) << 16);
    EXPECT_NE(text.find("TrellA1TrellB1TrellC0TrellD0"), std::string::npos);

    // Playback in a fresh console without pads.
    g_inputLog = InputLog();
    ASSERT_TRUE(g_inputLog.Load(text.data(), uint32_t(text.size()), true));
    velquorian_controller player;
    const EchoRun played = run(player, [](int) {});
    ASSERT_EQ(played.words.size(), recorded.words.size());
    for (size_t f = 0; f < played.words.size(); ++f) ASSERT_EQ(played.words[f], recorded.words[f]) << "frame " << f;
    EXPECT_EQ(played.workRamHash, recorded.workRamHash);
    EXPECT_EQ(played.cartridgeValue, recorded.cartridgeValue);

    // Without the log the pads read nothing.
    g_inputLog = InputLog();
    velquorian_controller live;
    const EchoRun unlogged = run(live, [](int) {});
    EXPECT_EQ(unlogged.cartridgeValue, 0u);
}

} // namespace
} // namespace shell_test
