/*
 * Connects the pads to SDL. It provides a keyboard state with at least 256 entries, loads
 * controller mapping files, hot-plugs game controllers into four fixed slots, and keeps a
 * double-buffered snapshot of SDL buttons 0-14. DeviceAdded loads the mapping files on its first
 * call. It then puts a controller whose name matches kSlotNames into slot 0 or 1, and any other
 * controller into the first free slot. DeviceRemoved empties the slots whose device is gone.
 * mapControllerButtons turns a controller's buttons into a pad word through the table.
 */
#include "emulator/shell/input/SdlInput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

// Each of the twelve entries has its own distinct bit, so the pad word is an OR with no overlaps.
const PadButtonMapping kPadButtonTable[12] = {
    {SDL_CONTROLLER_BUTTON_A, 0x0080},           {SDL_CONTROLLER_BUTTON_B, 0x8000},
    {SDL_CONTROLLER_BUTTON_X, 0x0040},           {SDL_CONTROLLER_BUTTON_Y, 0x4000},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0200},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0100},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0800},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0400},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0020}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0010},
    {SDL_CONTROLLER_BUTTON_START, 0x1000},       {SDL_CONTROLLER_BUTTON_BACK, 0x2000},
};

namespace {

const uint8_t* sdlKeyboardState() {
    int count = 0;
    const uint8_t* state = SDL_GetKeyboardState(&count);
    static uint8_t none[SDL_NUM_SCANCODES] = {};
    // A null state, or one with fewer than 256 entries, is replaced by a zeroed array, so callers
    // can index any of the 256 scancodes.
    return state != nullptr && count >= 256 ? state : none;
}

constexpr off_t kLargestMappingFile = 16 << 20;

void addMappings(const char* path) {
    // Only regular files: SDL's loader asks for an absurd buffer when given a directory.
    struct stat status;
    // Besides being a regular file, the mapping file must be at most 16 MiB; otherwise it is
    // ignored without a message.
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kLargestMappingFile) return;
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) return;
    // With a freerw argument of 1, SDL closes the stream itself, so there is no close here.
    const int count = SDL_GameControllerAddMappingsFromRW(file, 1);
    if (count > 0) SDL_LogInfo(SDL_LOG_CATEGORY_INPUT, "loaded %d mappings from %s", count, path);
}

} // namespace

const uint8_t* (*keyboardState)() = sdlKeyboardState;

uint32_t mapControllerButtons(const PadButtonMapping* table, SDL_GameController* controller) {
    // An empty slot's null table gives a word of 0.
    if (table == nullptr || controller == nullptr) return 0;
    uint32_t word = 0;
    for (int i = 0; i < kPadButtonTableSize; ++i)
        if (SDL_GameControllerGetButton(controller, table[i].button)) word |= table[i].padBit;
    return word;
}

void SdlInput::CaptureRawButtons() {
    // Flipping first keeps the previous poll's snapshot in the other half for RawButton(previous =
    // true).
    rawCurrent ^= 1;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (gameControllers[slot] == nullptr) continue;
        for (int b = 0; b < kRawButtons; ++b)
            rawButtons[rawCurrent][slot][b] =
                SDL_GameControllerGetButton(gameControllers[slot], SDL_GameControllerButton(b));
    }
}

bool SdlInput::RawButton(int pad, int button, bool previous) const {
    if (pad < 0 || pad >= kSlots || button < 0 || button >= kRawButtons) return false;
    return rawButtons[previous ? rawCurrent ^ 1 : rawCurrent][pad][button] != 0;
}

void SdlInput::DeviceAdded(int deviceIndex) {
    // Set even when no file was found, so the files are tried only once per object.
    if (!mappingsLoaded) {
        addMappings(kSystemMappingFile);
        if (const char* home = std::getenv("HOME")) {
            char path[2048];
            const int length = std::snprintf(path, sizeof path, "%s/.config/sdl2/gamecontrollerdb.txt", home);
            // A HOME too long for the buffer skips the user file instead of loading a truncated
            // path.
            if (length > 0 && size_t(length) < sizeof path) addMappings(path);
        }
        mappingsLoaded = 1;
    }
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    for (SDL_GameController* open : gameControllers) {
        // The close here drops the reference that this second open added.
        if (open == controller) {  // a second event for a device already in its slot
            SDL_GameControllerClose(controller);
            return;
        }
    }
    const char* name = SDL_JoystickName(SDL_GameControllerGetJoystick(controller));
    int slot = -1;
    // A controller whose name matches kSlotNames goes to that slot; if both names match, the later
    // one wins.
    for (int named = 0; named < 2 && name != nullptr; ++named)
        if (std::strcmp(name, kSlotNames[named]) == 0) slot = named;
    if (slot >= 0) {
        // A named slot is taken over: the controller already in it is closed.
        if (gameControllers[slot] != nullptr && gameControllers[slot] != controller)
            SDL_GameControllerClose(gameControllers[slot]);
    } else {
        for (int s = 0; s < kSlots && slot < 0; ++s)
            if (gameControllers[s] == nullptr) slot = s;
        // With all four slots taken, the new controller is closed and ignored.
        if (slot < 0) {
            SDL_GameControllerClose(controller);
            return;
        }
    }
    gameControllers[slot] = controller;
    buttonMaps[slot] = kPadButtonTable;
}

void SdlInput::DeviceRemoved() {
    // The removal event is not tied to a slot, so every slot is checked for a controller that is
    // no longer attached.
    for (int slot = 0; slot < kSlots; ++slot) {
        if (gameControllers[slot] == nullptr || SDL_GameControllerGetAttached(gameControllers[slot])) continue;
        SDL_GameControllerClose(gameControllers[slot]);
        gameControllers[slot] = nullptr;
        buttonMaps[slot] = nullptr;
    }
}

void SdlInput::CloseAll() {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (gameControllers[slot] != nullptr) SDL_GameControllerClose(gameControllers[slot]);
        gameControllers[slot] = nullptr;
        buttonMaps[slot] = nullptr;
    }
}
