/*
 * Runs the input poll of one frame. It takes a raw button snapshot and a private copy of the
 * keyboard, turns a one-second four-button hold on a controller into an F10 press, derives this
 * poll's pressed keys from the previous held table, drains SDL events, and then lets the log play
 * its frame. Only after that are the channels served, in a fixed order: pad presence, "Reset",
 * "Shot", "Resume", "Save". Each goes through ServeChannel, so it is recorded live or taken from
 * the played log. The action of "Shot", "Resume" and "Save" fires only when its served value
 * changes.
 */
#include "emulator/shell/input/PollInput.h"

#include <cstdio>
#include <cstring>

#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/input/Checkpoints.h"
#include "emulator/shell/input/InputSeams.h"
#include "emulator/shell/input/VelquorianController.h"
#include "emulator/shell/state/SaveFile.h"

uint32_t screenshotCounter = 0;
uint32_t saveCounter = 0;

namespace {

constexpr const char* kPresenceChannels[RavikInput::kPads] = {"TrellA", "TrellB", "TrellC", "TrellD"};
// Polls that the four buttons must be held in a row; at one poll a frame this is 60 frames.
constexpr uint32_t kResetHoldPolls = 60;

// The counter of a slot goes back to 0 as soon as any of the four buttons is up. It stops at
// kResetHoldPolls, so one hold gives one F10. The F10 goes into the keys copy before the pressed
// keys are worked out, so it counts as a press. After the first slot fires, the later slots are
// not counted in this poll.
void resetCombination(velquorian_controller& c, uint8_t* keys) {
    for (int slot = 0; slot < SdlInput::kSlots; ++slot) {
        const bool held = c.gameControllers[slot] != nullptr &&
                          isPadButtonDown(c, slot, SDL_CONTROLLER_BUTTON_LEFTSHOULDER) &&
                          isPadButtonDown(c, slot, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) &&
                          isPadButtonDown(c, slot, SDL_CONTROLLER_BUTTON_START) &&
                          isPadButtonDown(c, slot, SDL_CONTROLLER_BUTTON_BACK);
        if (!held) {
            c.holdCounters[slot] = 0;
            continue;
        }
        if (c.holdCounters[slot] == kResetHoldPolls) continue;
        // For example, on the 60th poll of a hold the counter goes from 59 to 60 and sets F10. On
        // the 61st poll the check above skips the slot.
        if (++c.holdCounters[slot] == kResetHoldPolls) {
            keys[SDL_SCANCODE_F10] = 1;
            return;
        }
    }
}

void handleEvents(velquorian_controller& c) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: requestQuit(); break;
        case SDL_KEYDOWN:
            // SDL scancodes can be larger than the 256-entry tables, so the others are dropped.
            // This runs after heldKeys was refreshed, so the repeat mark stays until the next poll
            // overwrites the entry.
            if (event.key.repeat && event.key.keysym.scancode < ReplayInput::kKeyCount)
                c.heldKeys[event.key.keysym.scancode] |= 0x10;
            break;
        case SDL_CONTROLLERDEVICEADDED: c.DeviceAdded(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: c.DeviceRemoved(); break;
        default: break;
        }
    }
}

// The mode is read before serving so that only a reset that is recorded all the way through cuts
// the log. A zero served value, whether live or played, does nothing. A nonzero one resets the
// emulator in every mode.
void serveReset(velquorian_controller& c, bool live) {
    InputLog& log = c.Log();
    InputChannel& channel = log.FindChannel("Reset");
    const uint32_t before = log.writeEnd;
    const bool recording = log.mode == InputLog::kRecord;
    if (c.ServeChannel(channel, live ? 1.0f : 0.0f) == 0.0f) return;
    if (recording && log.mode == InputLog::kRecord) {
        // The checkpoint closes the log as it stood before this frame's reset; the new log starts
        // with it.
        log.writeEnd = before;
        // Removes the "Reset" text that ServeChannel just appended, so the saved checkpoint log
        // ends at the previous frame.
        log.text[before] = 0;
        saveRecordingCheckpoint(c);
        // Clearing the flag makes WriteChannel write "Reset 1" into the new log, although the
        // value has not changed.
        channel.written = false;
        log.WriteChannel(channel, 1.0f);
    }
    if (g_settings.emu != nullptr) g_settings.emu->Reset();
}

} // namespace

void setPaused(bool paused) {
    g_settings.paused = paused ? 1 : 0;
    if (g_settings.emu != nullptr) g_settings.emu->SetAudioMuted(paused ? 1 : 0);
}

void pollInput() {
    pollInput(g_velquorianController);
}

void pollInput(velquorian_controller& c) {
    c.CaptureRawButtons();
    uint8_t keys[ReplayInput::kKeyCount];
    // A copy, so that resetCombination can add F10 without writing into the keyboard state array.
    std::memcpy(keys, keyboardState(), sizeof keys);

    for (int slot = 0; slot < SdlInput::kSlots; ++slot) {
        if (c.gameControllers[slot] == nullptr) continue;
        if (SDL_GameControllerGetButton(c.gameControllers[slot], SDL_CONTROLLER_BUTTON_GUIDE)) {
            requestQuit();
            break;
        }
    }
    resetCombination(c, keys);
    for (int k = 0; k < ReplayInput::kKeyCount; ++k) {
        // A rising edge: the key counts as pressed only if it was up in the previous poll,
        // including the repeat mark.
        c.pressedKeys[k] = c.heldKeys[k] == 0 && keys[k] != 0 ? 1 : 0;
        c.heldKeys[k] = keys[k];
    }
    handleEvents(c);
    if (c.pressedKeys[SDL_SCANCODE_F5]) setPaused(!g_settings.paused);
    // Played values must be in the channels before any of them is served below. While paused the
    // log does not advance.
    playInputLogFrame(c, g_settings.paused != 0);

    for (int pad = 0; pad < RavikInput::kPads; ++pad) {
        // Cleared so that the first port read of the coming frame samples the pad again.
        c.padReadThisFrame[pad] = 0;
        const float present = c.ServeChannel(kPresenceChannels[pad], c.IsConnected(pad) ? 1.0f : 0.0f);
        c.padConnected[pad] = present != 0.0f ? 1 : 0;
    }
    serveReset(c, c.pressedKeys[SDL_SCANCODE_F10] != 0);

    if (c.pressedKeys[SDL_SCANCODE_F8]) ++screenshotCounter;
    const float shot = c.ServeChannel("Shot", float(screenshotCounter));
    if (shot != c.shotServed && shot != 0.0f) {
        char name[32];
        // For example, a served 3 gives "Shot00003".
        std::snprintf(name, sizeof name, "Shot%05lld", static_cast<long long>(channelInteger(shot)));
        saveScreenshotPng(name, false);
    }
    c.shotServed = shot;

    const float resume = c.ServeChannel("Resume", float(c.resumeValue));
    // Any change, including back to 0, rewrites the pad registers.
    if (resume != c.resumeServed) inputseams::restorePadRegisters();
    c.resumeServed = resume;

    const float save = c.ServeChannel("Save", float(saveCounter));
    if (save != c.saveServed && save != 0.0f) (void)inputseams::writeSaveFile(savefile::numberedSavePath(channelInteger(save)));
    c.saveServed = save;

    if (c.pressedKeys[SDL_SCANCODE_ESCAPE]) requestQuit();
}
