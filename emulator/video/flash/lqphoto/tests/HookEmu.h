#pragma once
// An emulator object for the -fp 1 tests: its hook runs a given function (or a title's rules) and its
// screen is 256 x 224.

#include <functional>
#include <vector>

#include "emulator/shell/Emulator.h"
#include "emulator/video/flash/lqphoto/ApplyLqPhoto.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"
#include "emulator/video/flash/lqphoto/TitleRules.h"
#include "emulator/video/flash/lqphoto/TitleWatch.h"

namespace lqphototest {

// Every override but GetScreenSize and ApplyFlashingFilter is an empty stub returning zero or
// false.
class HookEmu final : public Emu {
public:
    std::function<void()> hook;
    int32_t screenWidth = 256;

    int32_t Load(const uint8_t*, uint32_t, KMRD_controller*) override { return 0; }
    void Unload() override {}
    void RunFrame() override {}
    void Reset() override {}
    void GetFrame(uint32_t*) override {}
    uint32_t LoadData(int32_t, const uint8_t*, uint32_t, int32_t, uint32_t*) override { return 0; }
    uint32_t SaveData(int32_t, uint8_t*, uint32_t, int32_t) override { return 0; }
    void CaptureSnapshot(void*) override {}
    uint32_t WriteSnapshotState(void*, uint8_t*, uint32_t) override { return 0; }
    uint32_t WriteState(uint8_t*, uint32_t) override { return 0; }
    bool IsStateSaverData(const uint8_t*, uint32_t) override { return false; }
    int32_t VerifyStateSaverData(const uint8_t*, uint32_t) override { return 0; }
    bool LoadStateSaverData(const uint8_t*, uint32_t, int32_t) override { return false; }
    void Unused15(int32_t) override {}
    // Reports screenWidth x 224 and returns the width.
    int32_t GetScreenSize(int32_t* width, int32_t* height) override {
        *width = screenWidth;
        *height = 224;
        return screenWidth;
    }
    void SetAudioMuted(int32_t) override {}
    uint8_t IsSramModified() override { return 0; }
    int32_t Unused19(int32_t) override { return 0; }
    void ApplyFlashingFilter() override {
        // With no hook set, nothing runs, and the state the test set beforehand is what
        // ApplyLqPhoto sees.
        if (hook) hook();
    }
    int32_t Unused21(int32_t) override { return 0; }
    int32_t Unused22(int32_t) override { return 0; }
    void Unused23(int32_t) override {}
    void SetWriteCallback(void (*)(void*, int32_t), void*) override {}
};

// Zeroed words of the test at each slot's usual width, every slot bound to one: the rules' own tests
// set and read the slots directly, whatever the titles' bindings are.
struct ScratchHookState {
    int32_t counter[4] = {};
    uint32_t flagWord = 0, secondWord = 0;
    uint8_t stateByte[3] = {};
    uint8_t flag = 0;
    int32_t value[2] = {};
    int16_t signature[32] = {};
    uint32_t machineValue = 0;
    int16_t scrollWord[2] = {};

    // Binding every slot to these members overrides whatever a title's bindings were, so tests can
    // store to and load from slots directly.
    ScratchHookState() {
        lqphoto::TitleHookState& h = lqphoto::titleHookState();
        for (int i = 0; i < 4; ++i) h.counter[i].bind(counter[i]);
        h.flagWord.bind(flagWord);
        h.secondWord.bind(secondWord);
        for (int i = 0; i < 3; ++i) h.stateByte[i].bind(stateByte[i]);
        h.flag.bind(flag);
        for (int i = 0; i < 2; ++i) h.value[i].bind(value[i]);
        for (int i = 0; i < 32; ++i) h.signature[i].bind(signature[i]);
        h.machineValue.bind(machineValue);
        for (int i = 0; i < 2; ++i) h.scrollWord[i].bind(scrollWord[i]);
    }
    // Unbinds on destruction, so the global slots never point into a freed object.
    ~ScratchHookState() { lqphoto::unbindTitleHookSlots(); }
    // Copying is deleted because the bound slots hold addresses of this object's own fields.
    ScratchHookState(const ScratchHookState&) = delete;
    ScratchHookState& operator=(const ScratchHookState&) = delete;
};

// The two 1 MiB pictures and a fresh process state.
struct Fixture {
    // The pictures are 512 x 512 words each, handed to ApplyLqPhoto as the working and output
    // buffers.
    std::vector<uint32_t> working = std::vector<uint32_t>(512 * 512, 0);
    std::vector<uint32_t> output = std::vector<uint32_t>(512 * 512, 0);
    HookEmu emu;
    ScratchHookState hookState;

    Fixture() {
        lqphoto::resetState();
        lqphoto::resetHookLocals();
        // Zeroes the static counters, so a countdown left by an earlier test can't shape this one.
        KMRDEmu::s_presentCounter.store(0);
        KMRDEmu::s_repeatCounter.store(0);
    }
    void forTitle(uint16_t title) {
        // The title is captured by value, so the hook stays valid after the call returns.
        emu.hook = [title] { lqphoto::applyFlashingFilter(title); };
    }
    // Returns the filtered picture as bytes.
    std::vector<uint8_t> present(const std::vector<uint8_t>& picture) {
        // A 512-wide screen is passed as factor 2 and any other width as 1.
        const int32_t factor = emu.screenWidth == 512 ? 2 : 1;
        uint8_t* out = lqphoto::ApplyLqPhoto(picture.data(), factor, 224, {working.data(), output.data()}, &emu);
        // Copies picture.size() bytes out of the returned buffer, so the result survives the next
        // present().
        return std::vector<uint8_t>(out, out + picture.size());
    }
};

} // namespace lqphototest
