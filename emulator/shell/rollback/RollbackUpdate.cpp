// The recorder's per-frame replay step and the take-over.
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/input/PollInput.h"
#include "emulator/shell/rollback/RollbackRecorder.h"
#include "emulator/video/SdlDisplay.h"

namespace {

// SDL game-controller buttons of the replay controls.
constexpr int kButtonB = 1;
constexpr int kButtonY = 3;
constexpr int kButtonBack = 4;
constexpr int kButtonStart = 6;
constexpr int kButtonLeftShoulder = 9;
constexpr int kButtonRightShoulder = 10;
// A held shoulder repeats its seek once its timer, which the presenting thread advances, passes
// this.
constexpr float kRepeatSeconds = 0.35f;
// The countdown drops once per Update, so the take-over runs on the 60th Update after Start; the
// quit after B works the same way.
constexpr int32_t kTakeOverFrames = 60;
constexpr int32_t kQuitFrames = 10;
constexpr uint32_t kBackFrames = 120;  // the left shoulder goes back at least this far while playing
// Update returns this when a seek or a segment's input load fails.
constexpr int32_t kEntryFailed = 4;

bool pressed(const SdlInput& input, int button) {
    // True when the button is down in this poll but, per the third argument, was not down in the
    // previous one.
    return input.RawButton(0, button) && !input.RawButton(0, button, true);
}

// The seek timers are shared with the presenting thread, which advances them.
bool repeatDue(const RollbackOverlayState& overlay, const float& timer) {
    const std::lock_guard<std::mutex> lock(overlay.guard);
    return timer > kRepeatSeconds;
}

// A seek step: the seek arrow's timer and, for a shoulder, its repeat timer start again.
void restartTimers(RollbackOverlayState& overlay, float* repeat) {
    const std::lock_guard<std::mutex> lock(overlay.guard);
    overlay.seekTime = 0;
    if (repeat != nullptr) *repeat = 0;
}

} // namespace

// With appendOnTakeOver the ring is cut back to the current entry and recording resumes there.
// Otherwise every entry is cleared and a fresh recording starts in mode 1. The battery-RAM write
// request makes the save file follow the resumed state at once.
void RollbackRecorder::StartRecording() {
    if (appendOnTakeOver) {
        while (count > current + 1) {
            // head is one past the newest entry: with five entries and current 1, this loop runs
            // three times and leaves count 2.
            head = head == 0 ? kRingSize - 1 : head - 1;
            --count;
            ring[head].Clear();
        }
        RollbackEntry& entry = EntryAt(current);
        (void)entry.inputs.Resize(0);
        entry.inputsInvalid = false;
        entry.frames = 0;
        // At frame 0, a successful merge lets recording continue the previous entry's text.
        if (log.frameCount == 0 && current != 0 && MergeIntoPrevious()) --current;
        ContinueRecording();
    } else {
        for (uint32_t age = 0; age < count; ++age) EntryAt(age).Clear();
        count = head = current = 0;
        mode = 1;
        rollbackseams::captureSnapshot(NextEntry());
        log.Begin();
    }
    takeOverPending = false;
    paused = false;
    setPaused(false);
    g_gamescreen.fadeTime = 0;
    requestSramWrite();
}

int32_t RollbackRecorder::Update(const SdlInput& input) {
    if (mode == 0) return 0;
    if (quitPending && --quitCountdown <= 0) {
        quitPending = false;
        setRunMode(kRunModeQuit);
    }
    if (takeOverPending && --takeOverCountdown <= 0) StartRecording();

    if (mode == 2 && !quitPending && !takeOverPending) {
        const uint32_t frameCount = uint32_t(log.frameCount);
        const auto seek = [&](uint32_t target, float* repeat) {
            if (!SeekTo(target)) return false;
            setPaused(paused);
            playRollbackUiSound(overlay.cursorSound);
            restartTimers(overlay, repeat);
            return true;
        };
        // Y toggles pause only before the final entry.
        if (pressed(input, kButtonY) && current + 1 < count) {
            paused = !paused;
            playRollbackUiSound(paused ? overlay.clickSound : overlay.clickReplaySound);
            setPaused(paused);
        }
        if (pressed(input, kButtonBack)) {
            // Inside a segment, Back goes to that segment's start. At the final entry's start it
            // goes one entry back. At frame 0 of any other segment it does nothing.
            const bool last = current + 1 == count;
            if ((last && current != 0) || frameCount != 0) {
                if (!seek(last && current != 0 ? current - 1 : current, nullptr)) return kEntryFailed;
            }
        } else if (input.RawButton(0, kButtonLeftShoulder) &&
                   (!input.RawButton(0, kButtonLeftShoulder, true) ||
                    repeatDue(overlay, overlay.backRepeatTime))) {
            if (current != 0 || frameCount != 0) {
                uint32_t target = current;
                // When paused, the first frame of a segment goes one segment back; any other frame
                // goes to this segment's start.
                if (paused) {
                    if (frameCount == 0) target = current - 1;
                } else {
                    // When playing, step back until at least kBackFrames frames lie behind; an
                    // invalid segment counts as a full period. From entry 3 at frame 50 the sum is
                    // 110 at entry 2 and 170 at entry 1.
                    uint32_t f = frameCount;
                    while (target > 0 && f < kBackFrames) {
                        --target;
                        const RollbackEntry& entry = EntryAt(target);
                        f += entry.inputsInvalid ? snapshotPeriod : entry.frames;
                    }
                }
                if (!seek(target, &overlay.backRepeatTime)) return kEntryFailed;
            }
        } else if (input.RawButton(0, kButtonRightShoulder) &&
                   (!input.RawButton(0, kButtonRightShoulder, true) ||
                    repeatDue(overlay, overlay.forwardRepeatTime)) &&
                   current + 1 < count) {
            if (!SeekTo(current + 1)) return kEntryFailed;
            playRollbackUiSound(overlay.cursorSound);
            restartTimers(overlay, &overlay.forwardRepeatTime);
        }
        // Start wins when Start and B are pressed in the same poll.
        if (pressed(input, kButtonStart)) {
            takeOverCountdown = kTakeOverFrames;
            takeOverPending = true;
            setPaused(true);
            playRollbackUiSound(overlay.countSound);
        } else if (pressed(input, kButtonB)) {
            quitCountdown = kQuitFrames;
            quitPending = true;
            setPaused(true);
            playRollbackUiSound(overlay.cancelSound);
        }
    }
    if (mode == 2 && paused) setPaused(true);
    if (g_settings.paused) return 0;

    // Once the current entry's frames have played, load the next entry's inputs; reaching the
    // final entry pauses instead.
    if (mode == 2 && count != 0 && uint32_t(log.frameCount) >= EntryAt(current).frames) {
        if (current + 1 < count) ++current;
        if (!LoadEntryInputs(EntryAt(current))) return kEntryFailed;
        if (current + 1 == count) {
            setPaused(true);
            return 0;
        }
    }
    log.PlayFrame();
    // The log is marked injected only in replay, after the recorder's channels are copied into it.
    g_inputLog.injected = false;
    if (mode == 2) {
        InputLog::CopyChannels(g_inputLog, log);
        g_inputLog.injected = true;
    }
    return 0;
}
