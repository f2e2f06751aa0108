/*
 * Opens pads that SDL reports added and keeps each one in the slot whose entry in kPadNames equals
 * the joystick's name. A pad of any other name is closed again at once. remove and slotOf find a
 * pad by its instance id, while held and heldButtons read its live button state through the open
 * controller.
 */
#include "factory/common/ControllerSlots.h"

#include <cstring>

#include "base/PadNames.h"
#include "diagnostics/framework/OpenController.h"

namespace zund::factory {

AddedController ControllerSlots::add(int32_t deviceIndex) {
    AddedController added;
    SDL_GameController* controller = diag::openController(deviceIndex, added.instanceId);
    if (controller == nullptr) return added;
    const char* name = SDL_JoystickName(SDL_GameControllerGetJoystick(controller));
    // No early break: the last name that matches wins. A null name or an unknown name leaves the
    // slot at -1.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (name != nullptr && std::strcmp(name, kPadNames[slot]) == 0) added.slot = slot;
    }
    if (added.slot < 0) {
        SDL_GameControllerClose(controller);
        return added;
    }
    Slot& slot = slots_[std::size_t(added.slot)];
    // A pad of the same name seen again without its removal: the newer one is the pad.
    if (slot.controller != nullptr && slot.instanceId != added.instanceId) SDL_GameControllerClose(slot.controller);
    slot = {added.instanceId, controller};
    return added;
}

int ControllerSlots::remove(SDL_JoystickID instanceId) {
    const int slot = slotOf(instanceId);
    if (slot < 0) return -1;
    SDL_GameControllerClose(slots_[std::size_t(slot)].controller);
    // Resets the id to -1 and the controller to null, so later lookups and button reads see an
    // empty slot.
    slots_[std::size_t(slot)] = {};
    return slot;
}

int ControllerSlots::slotOf(SDL_JoystickID instanceId) const {
    // Empty slots hold -1, so a negative id must not be searched for or it would match them.
    if (instanceId < 0) return -1;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (slots_[std::size_t(slot)].instanceId == instanceId) return slot;
    }
    return -1;
}

bool ControllerSlots::held(int slot, SDL_GameControllerButton button) const {
    if (slot < 0 || slot >= kSlotCount) return false;
    SDL_GameController* controller = slots_[std::size_t(slot)].controller;
    return controller != nullptr && SDL_GameControllerGetButton(controller, button) != 0;
}

uint32_t ControllerSlots::heldButtons(int slot) const {
    uint32_t buttons = 0;
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
        // For example, with buttons 0 and 1 held the result is 0b11, which is 3.
        if (held(slot, SDL_GameControllerButton(button))) buttons |= 1u << button;
    }
    return buttons;
}

void ControllerSlots::forget() { slots_ = {}; }

} // namespace zund::factory
