/*
 * Lets input tests run without a real core. Each override here either does nothing and returns a
 * fixed value, or updates a public field that the test reads back afterwards.
 */
#pragma once
// An emulator object for the input tests: counts resets and frames, records mutes and gives a
// plain grey picture.

#include <vector>

#include <SDL_scancode.h>

#include "emulator/shell/Emulator.h"

namespace input_test {

class TestEmu : public Emu {
public:
    // Number of Reset calls since construction. Tests compare it before and after driving the
    // input code.
    int resets = 0;
    // Incremented once per RunFrame call.
    int frames = 0;
    // Every flag passed to SetAudioMuted, in call order, so a test can check both how many mute
    // changes happened and in what sequence.
    std::vector<int32_t> mutes;

    int32_t Load(const uint8_t*, uint32_t, KMRD_controller*) override { return 0; }
    void Unload() override {}
    void RunFrame() override { ++frames; }
    void Reset() override { ++resets; }
    // pixels must hold 256 * 224 entries, the size GetScreenSize reports. Every entry gets the
    // same value.
    void GetFrame(uint32_t* pixels) override {
        for (size_t i = 0; i < 256 * 224; ++i) pixels[i] = 0xFF808080u;
    }
    uint32_t LoadData(int32_t, const uint8_t*, uint32_t, int32_t, uint32_t*) override { return 0; }
    uint32_t SaveData(int32_t, uint8_t*, uint32_t, int32_t) override { return 0; }
    void CaptureSnapshot(void*) override {}
    uint32_t WriteSnapshotState(void*, uint8_t*, uint32_t) override { return 0; }
    uint32_t WriteState(uint8_t*, uint32_t) override { return 0; }
    bool IsStateSaverData(const uint8_t*, uint32_t) override { return false; }
    int32_t VerifyStateSaverData(const uint8_t*, uint32_t) override { return 0; }
    bool LoadStateSaverData(const uint8_t*, uint32_t, int32_t) override { return false; }
    void Unused15(int32_t) override {}
    int32_t GetScreenSize(int32_t* width, int32_t* height) override {
        *width = 256;
        *height = 224;
        // Returns 256, the same value as the width written.
        return 256;
    }
    void SetAudioMuted(int32_t flag) override { mutes.push_back(flag); }
    uint8_t IsSramModified() override { return 0; }
    int32_t Unused19(int32_t) override { return 0; }
    void ApplyFlashingFilter() override {}
    int32_t Unused21(int32_t) override { return 0; }
    int32_t Unused22(int32_t) override { return 0; }
    void Unused23(int32_t) override {}
    void SetWriteCallback(void (*)(void*, int32_t), void*) override {}
};

// A keyboard the tests press keys on, read by the poll in place of SDL's.
inline uint8_t s_keys[SDL_NUM_SCANCODES];
// s_keys has static storage, so it starts all zero, meaning no key is down. Being inline, every
// translation unit shares one array. testKeys returns it in the shape of SDL's keyboard-state
// array, which is indexed by scancode.
inline const uint8_t* testKeys() { return s_keys; }

} // namespace input_test
