// sound-check: whether the console's programs find a sound device on this machine. It opens what they
// open, with the drivers the environment gives: SDL's audio device as the game opens it, and ALSA's
// "default" device through the audio kit as the menu opens it. Prints one line (the SDL driver, or what
// failed) and exits with 0 when both open, 1 otherwise.
#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>

#include "emulator/apu/AudioOutput.h"
#include "engine/app/SoundDevice.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/audio/AudioEngine.h"

namespace {

// The game's device: empty on success, else what failed. driver names the SDL driver that was tried.
std::string openGameDevice(std::string& driver) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return std::string("no SDL audio driver starts: ") + SDL_GetError();
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name != nullptr ? name : "?";
    SDL_AudioSpec desired{};
    desired.freq = AudioOutput::kSampleRate;
    desired.format = AUDIO_S16LSB;
    desired.channels = 2;
    desired.samples = AudioOutput::kDeviceSamples;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
    std::string failure;
    if (device == 0)
        failure = "SDL's " + driver + " driver opens no device: " + SDL_GetError();
    else
        SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return failure;
}

// The menu's device: empty on success, else what failed.
std::string openMenuDevice() {
    platform::audio::AudioEngine engine;
    const auto result = engine.init(std::make_unique<platform::audio::AlsaBackend>(dwenplayer::kSoundDevice),
                                    dwenplayer::kSoundSampleRate, dwenplayer::kSoundBufferFrames);
    if (result != platform::audio::kKitOk) return "ALSA's default device does not open";
    engine.deinit();
    return "";
}

} // namespace

int main() {
    std::string driver;
    std::string failure = openGameDevice(driver);
    if (failure.empty()) failure = openMenuDevice();
    if (!failure.empty()) {
        std::printf("%s\n", failure.c_str());
        return 1;
    }
    std::printf("%s\n", driver.c_str());
    return 0;
}
