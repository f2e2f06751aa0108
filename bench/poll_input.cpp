// One frame of input: pollInput with four virtual pads attached while a log plays, the console's
// reads of the four pads, and the log's frame end. A probe without a goal.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/input/PollInput.h"
#include "emulator/shell/input/VelquorianController.h"

static void BM_PollInputFourPadsPlaying(benchmark::State& state) {
    // Turning the HIDAPI joystick driver off keeps real pads handled by that driver out of the
    // run, leaving the four virtual ones.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    if (SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::vector<int> attached;
    for (int i = 0; i < 4; ++i) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "bench pad";
        // The returned device index, or -1 on failure, is kept for detaching at the end.
        attached.push_back(SDL_JoystickAttachVirtualEx(&desc));
    }
    // The log starts with its header fields, then holds 36000 frame records. Every seventh record
    // carries values; the others are empty.
    std::string text = "TrellA1TrellB1TrellC1TrellD1Reset0Shot0Resume0Save0_";
    for (int frame = 0; frame < 36000; ++frame) text += frame % 7 == 0 ? "V2048W16X128Y0_" : "_";
    velquorian_controller controller;
    controller.SetPlayerCount(4);
    g_inputLog.Load(text.data(), uint32_t(text.size()), false);
    for (auto _ : state) {
        // Reloads the log whenever it has left play mode, for example after its last frame, so
        // every pass measures polling while a log plays.
        if (g_inputLog.mode != InputLog::kPlay) g_inputLog.Load(text.data(), uint32_t(text.size()), false);
        pollInput(controller);
        for (int pad = 0; pad < 4; ++pad) benchmark::DoNotOptimize(controller.getPortState(pad));
        endFrameInputs(controller, false);
    }
    // Controllers are closed before their virtual joysticks are detached, and SDL is shut down
    // last.
    controller.CloseAll();
    for (int index : attached) SDL_JoystickDetachVirtual(index);
    SDL_Quit();
}
BENCHMARK(BM_PollInputFourPadsPlaying)->Unit(benchmark::kMicrosecond);
