// sound-check game|menu: whether one of the console's programs finds a sound device on this machine. It
// opens what that program opens, with the drivers the environment gives: for the game, SDL's audio device
// as the emulator opens it; for the menu, ALSA's "default" device through the audio kit, without waiting
// for a device that another program holds. Prints one line (the game's SDL driver or the menu's device, or
// what failed) and exits with 0 when the device opens, 1 when it does not and 2 on a wrong argument.
// scripts/sound-choice asks it once per program and bounds each run, since a device or sound server may
// never answer.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "emulator/apu/AudioOutput.h"
#include "engine/app/SoundDevice.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/audio/AudioEngine.h"

namespace {

struct Check {
    bool opened;
    std::string line;
};

Check openGameDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return {false, std::string("no SDL audio driver starts: ") + SDL_GetError()};
    const char* name = SDL_GetCurrentAudioDriver();
    const std::string driver = name != nullptr ? name : "?";
    SDL_AudioSpec desired{};
    desired.freq = AudioOutput::kSampleRate;
    desired.format = AUDIO_S16LSB;
    desired.channels = 2;
    desired.samples = AudioOutput::kDeviceSamples;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
    Check check{true, driver};
    if (device == 0)
        check = {false, "SDL's " + driver + " driver opens no device: " + SDL_GetError()};
    else
        SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return check;
}

Check openMenuDevice() {
    const std::string device = std::string("ALSA's ") + dwenplayer::kSoundDevice + " device";
    platform::audio::AudioEngine engine;
    const auto result = engine.init(
        std::make_unique<platform::audio::AlsaBackend>(dwenplayer::kSoundDevice,
                                                       platform::audio::AlsaBackend::BusyDevice::fail),
        dwenplayer::kSoundSampleRate, dwenplayer::kSoundBufferFrames);
    if (result != platform::audio::kKitOk) return {false, device + " does not open"};
    engine.deinit();
    return {true, device};
}

} // namespace

int main(int argc, char** argv) {
    Check check{};
    if (argc == 2 && std::strcmp(argv[1], "game") == 0) {
        check = openGameDevice();
    } else if (argc == 2 && std::strcmp(argv[1], "menu") == 0) {
        check = openMenuDevice();
    } else {
        std::fprintf(stderr, "usage: sound-check game|menu\n");
        return 2;
    }
    std::printf("%s\n", check.line.c_str());
    return check.opened ? 0 : 1;
}
