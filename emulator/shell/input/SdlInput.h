#pragma once
// The host side of the pads: up to four SDL game controllers in fixed slots, their button table, the
// raw button snapshots of the last two polls and the hot-plug of devices.

#include <SDL.h>
#include <cstdint>

#include "base/PadNames.h"

struct PadButtonMapping {
    SDL_GameControllerButton button;
    uint32_t padBit;
};

// SDL game-controller button -> pad bit, tested in this order; the same table for every slot.
extern const PadButtonMapping kPadButtonTable[12];
inline constexpr int kPadButtonTableSize = 12;

class SdlInput {
public:
    static constexpr int kSlots = 4;
    static constexpr int kRawButtons = 15;  // SDL buttons 0-14
    static constexpr const char* kSlotNames[2] = {zund::kPadNames[0], zund::kPadNames[1]};
    static constexpr const char* kSystemMappingFile = "/etc/sdl2/gamecontrollerdb.txt";

    SDL_GameController* gameControllers[kSlots] = {};
    const PadButtonMapping* buttonMaps[kSlots] = {};
    uint8_t rawButtons[2][kSlots][kRawButtons] = {};
    int32_t rawCurrent = 0;
    uint32_t holdCounters[kSlots] = {};
    uint8_t mappingsLoaded = 0;

    // Switches the current snapshot and stores SDL buttons 0-14 of every occupied slot into it.
    void CaptureRawButtons();
    // Whether pad's button is down in the current / previous snapshot.
    bool RawButton(int pad, int button, bool previous = false) const;
    // SDL_CONTROLLERDEVICEADDED: the mapping files once, then the device into its slot.
    void DeviceAdded(int deviceIndex);
    // SDL_CONTROLLERDEVICEREMOVED: every slot whose controller is detached is closed and emptied.
    void DeviceRemoved();
    // Closes every controller (process end and tests).
    void CloseAll();
};

// The OR of the pad bits whose buttons the controller reports down.
uint32_t mapControllerButtons(const PadButtonMapping* table, SDL_GameController* controller);

// Keyboard state by scancode (at least 256 entries). Tests replace it.
extern const uint8_t* (*keyboardState)();
