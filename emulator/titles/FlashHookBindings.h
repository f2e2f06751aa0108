#pragma once
// Which hook-state field the flash compensation (the -fp 1 hook) reads in each of its slots, per
// title: the families write their fields, the hook's rules read and count down the slots, and a
// binding joins the two at load. A slot no row binds reads zero.

#include <cstdint>
#include <span>
#include <variant>

#include "emulator/titles/TitleHookState.h"

namespace KMRD::titles {

// The slots the hook's rules name: counters, flag words, state bytes, a cleared-when-read flag,
// filter arguments, and the picture samples some titles watch.
enum class FlashHookSlot : uint8_t {
    Counter0, Counter1, Counter2, Counter3,
    FlagWord, SecondWord,
    StateByte0, StateByte1, StateByte2,
    Flag,
    Value0, Value1,
    MachineValue,
    ScrollWord0, ScrollWord1,
};

// A field of the record at its own width.
using FlashHookField = std::variant<int32_t TitleHookState::*, uint32_t TitleHookState::*,
                                    int16_t TitleHookState::*, uint8_t TitleHookState::*>;

struct FlashHookBinding {
    uint16_t first, last;  // the titles of the row
    FlashHookSlot slot;
    FlashHookField field;
};

std::span<const FlashHookBinding> flashHookBindings();

}  // namespace KMRD::titles
