#pragma once

#include <cstdint>

namespace dwenplayer {

// The menu's sound engine: ALSA's default device at 48 kHz (tools/sound-check opens the same).
inline constexpr const char* kSoundDevice = "default";
inline constexpr std::uint32_t kSoundSampleRate = 48000;
inline constexpr std::uint32_t kSoundBufferFrames = 2048;

} // namespace dwenplayer
