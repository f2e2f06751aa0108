#pragma once
// The audio and load logger of the load test: a 1 kHz tone played over and over, each playback logged with
// its time and how busy the GPU is, and the CPU usage of every core logged every 10 s. It runs until it is
// killed (the launcher stops its whole process group, its aplay and mpstat with it).
namespace zund::factory {

[[noreturn]] void runAudioLogger();

} // namespace zund::factory
