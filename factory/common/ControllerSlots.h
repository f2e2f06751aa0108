#pragma once
// The two pads a factory program watches: the console's first pad (slot 0) and second pad (slot 1), found
// by the names the gamepad driver gives them. Each slot holds its SDL joystick instance id (-1 while
// empty) and its open game controller.
#include <SDL.h>
#include <array>
#include <cstdint>

namespace zund::factory {

inline constexpr int kSlotCount = 2;

struct AddedController {
    int slot = -1;                   // -1: not opened, or a pad of another name (closed again)
    SDL_JoystickID instanceId = -1;  // the opened pad's, whatever its name
};

class ControllerSlots {
public:
    // Opens the pad SDL reported added (the error lines of openController when it cannot).
    AddedController add(int32_t deviceIndex);
    // Closes the pad of a removal and empties its slot; -1 when the id is in no slot.
    int remove(SDL_JoystickID instanceId);
    int slotOf(SDL_JoystickID instanceId) const;
    bool held(int slot, SDL_GameControllerButton button) const;
    // The present buttons of the slot's pad, bit n for SDL_GameControllerButton n; 0 when empty.
    uint32_t heldButtons(int slot) const;
    // Empties the slots without closing: SDL_Quit has closed the controllers.
    void forget();

private:
    struct Slot {
        SDL_JoystickID instanceId = -1;
        SDL_GameController* controller = nullptr;
    };
    std::array<Slot, kSlotCount> slots_;
};

} // namespace zund::factory
