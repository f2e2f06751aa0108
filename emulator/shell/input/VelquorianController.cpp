/*
 * Implements the pad side of the controller. ReadPad samples a pad's controller (and the keyboard
 * for pad 0), settles opposite directions, and then records or plays the word through channels "V"
 * to "Y" into padWords. The console reaches those words through getPortState, which samples a pad
 * at most once a frame. It also reaches them through the serial reads of $4016 and $4017, whose
 * bit counters are reset by write4016 and set past the data bits by startAutoPortRead. multitap
 * and bit 7 of last4201 choose which pads each port shows, and extraPads limits how many pads
 * answer.
 */
#include "emulator/shell/input/VelquorianController.h"

#include <cmath>

velquorian_controller g_velquorianController;

namespace {

constexpr const char* kPadChannels[RavikInput::kPads] = {"V", "W", "X", "Y"};

struct KeyBinding {
    SDL_Scancode key;
    uint32_t padBit;
};

// Keyboard bindings; ReadPad ORs them into pad 0 only.
constexpr KeyBinding kKeyboardTable[] = {
    {SDL_SCANCODE_LEFT, padbits::Left},  {SDL_SCANCODE_RIGHT, padbits::Right}, {SDL_SCANCODE_UP, padbits::Up},
    {SDL_SCANCODE_DOWN, padbits::Down},  {SDL_SCANCODE_KP_8, padbits::X},      {SDL_SCANCODE_KP_4, padbits::Y},
    {SDL_SCANCODE_KP_6, padbits::A},     {SDL_SCANCODE_KP_2, padbits::B},      {SDL_SCANCODE_RETURN, padbits::Start},
    {SDL_SCANCODE_BACKSPACE, padbits::Select},
};

uint32_t channelWord(float value) {
    // Out-of-range or non-number values give a word of 0.
    return uint32_t(channelInteger(value));
}

// Keeps the direction the previous word held alone when both of a pair are down; Left or Up from
// nothing.
uint32_t resolveOpposites(uint32_t word, uint32_t previous, uint32_t first, uint32_t second) {
    // For example, if Left and Right are both down and the previous word had Right alone, Left is
    // dropped. In every other case, Right is dropped.
    if ((word & (first | second)) != (first | second)) return word;
    const bool secondAlone = (previous & (first | second)) == second;
    return word & ~(secondAlone ? first : second);
}

uint8_t nextCount(uint8_t& count) {
    const uint8_t used = count;
    // Returns the count before stepping it, and wraps from 31 to 0.
    count = uint8_t(count + 1 > 31 ? 0 : count + 1);
    return used;
}

} // namespace

uint32_t RavikInput::GetButtons(int pad) {
    if (pad < 0 || pad >= kPads || gameControllers[pad] == nullptr) return 0;
    return mapControllerButtons(buttonMaps[pad], gameControllers[pad]);
}

bool RavikInput::IsConnected(int pad) {
    return pad >= 0 && pad < kPads && gameControllers[pad] != nullptr;
}

bool isPadButtonDown(RavikInput& input, int pad, SDL_GameControllerButton button) {
    return pad >= 0 && pad < RavikInput::kPads && input.gameControllers[pad] != nullptr &&
           SDL_GameControllerGetButton(input.gameControllers[pad], button) != 0;
}

void RavikInput::ReadPad(int pad) {
    if (pad < 0 || pad >= kPads) return;
    // The live pad is sampled in every mode; in play mode the result is discarded.
    uint32_t word = GetButtons(pad);
    if (pad == 0) {
        const uint8_t* keys = keyboardState();
        for (const KeyBinding& binding : kKeyboardTable)
            if (keys[binding.key]) word |= binding.padBit;
    }
    // Compared with the previous frame's word, so a newly added opposite direction does not take
    // over from the one already held.
    word = resolveOpposites(word, padWords[pad], padbits::Left, padbits::Right);
    word = resolveOpposites(word, padWords[pad], padbits::Up, padbits::Down);
    InputLog& log = Log();
    InputChannel& channel = log.FindChannel(kPadChannels[pad]);
    if (log.mode == InputLog::kPlay) {
        padWords[pad] = channelWord(channel.value);
        return;
    }
    // When injected, the channel's own value replaces the live word before it is recorded.
    if (log.injected) word = channelWord(channel.value);
    log.WriteChannel(channel, float(word));
    padWords[pad] = word;
}

uint16_t velquorian_controller::getPortState(int pad) {
    // Only pads up to extraPads answer. For example, with two players extraPads is 1, so pads 2
    // and 3 read 0.
    if (pad < 0 || pad > 3 || uint32_t(pad) > extraPads) return 0;
    if (!padReadThisFrame[pad]) {
        ReadPad(pad);
        padReadThisFrame[pad] = 1;
    }
    return uint16_t(padWords[pad]);
}

int velquorian_controller::AutoPortPad(int index) const {
    // With multitap and bit 7 of last4201 set, index 2 reads pad 0 and index 3 reads pad 2. With
    // the bit clear, both read pad 3.
    if (!multitap || index < 2) return index;
    if (last4201 & 0x80) return index == 2 ? 0 : 2;
    return 3;
}

uint8_t velquorian_controller::readAutoPortLow(int pad) {
    return uint8_t(getPortState(AutoPortPad(pad)));
}

uint8_t velquorian_controller::readAutoPortHigh(int pad) {
    return uint8_t(getPortState(AutoPortPad(pad)) >> 8);
}

uint8_t velquorian_controller::SerialBit(int pad, uint8_t count) {
    const int index = pad - 1;
    if (index < 0 || index >= kPads) return 0;
    // pad is counted from 1. Counts 0 to 11 give word bits 15 down to 4, so count 0 gives bit 15.
    // Counts 12 to 15 give 0, and count 16 or more gives the connected flag of a pad within the
    // player count.
    if (count < 12) return uint8_t((getPortState(index) >> (15 - count)) & 1);
    if (count < 16) return 0;
    return uint32_t(index) <= extraPads ? uint8_t(padConnected[index] & 1) : 0;
}

uint8_t velquorian_controller::readSerial4016() {
    // While the latch bit is set the read returns 0 and the counter does not move.
    if (last4016 & 1) return 0;
    const uint8_t c = nextCount(serialCount4016);
    // Pads 1 and 3 share one counter and answer on bits 0 and 1.
    return uint8_t(SerialBit(1, c) | SerialBit(3, c) << 1);
}

uint8_t velquorian_controller::readSerial4017() {
    if (last4016 & 1) return multitap ? 2 : 0;
    if (!multitap) return uint8_t(0x1C | SerialBit(2, nextCount(serialCount4017High)));
    // With multitap, bit 7 of last4201 chooses between pads 2 and 3 on the high counter and pads 4
    // and 5 on the low counter.
    if (last4201 & 0x80) {
        const uint8_t c = nextCount(serialCount4017High);
        return uint8_t(0x1C | SerialBit(2, c) | SerialBit(3, c) << 1);
    }
    const uint8_t c = nextCount(serialCount4017Low);
    return uint8_t(0x1C | SerialBit(4, c) | SerialBit(5, c) << 1);
}

void velquorian_controller::write4016(uint8_t value) {
    // The counters reset only on a rising edge of bit 0, not while it stays set.
    if ((value & 1) && !(last4016 & 1)) serialCount4016 = serialCount4017High = serialCount4017Low = 0;
    last4016 = value;
}

void velquorian_controller::startAutoPortRead() {
    if (!(last4200 & 1)) return;
    last4016 = 0;
    // Starting at 16 means serial reads after an auto-read return the connected flags instead of
    // button bits. The port half not in use starts again from 0.
    serialCount4016 = 16;
    if ((last4201 & 0x80) || !multitap) {
        serialCount4017High = 16;
        serialCount4017Low = 0;
    } else {
        serialCount4017High = 0;
        serialCount4017Low = 16;
    }
}

void velquorian_controller::SetPlayerCount(uint32_t players) {
    // Zero players is ignored. More than two turns on multitap, and nothing here turns it off.
    if (players == 0) return;
    extraPads = players - 1;
    if (players > 2) multitap = 1;
}

