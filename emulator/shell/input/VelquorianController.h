#pragma once
// The controller object: the console's pad registers ($4016, $4017, $4200, $4201, $4218-$421F and the
// multitap on port 2) served from the SDL controllers, the keyboard and the input log.

#include <cstdint>

#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/input/ReplayInput.h"
#include "emulator/shell/input/SdlInput.h"

// Pad word bits (bits 3-0 are always 0).
namespace padbits {
inline constexpr uint32_t B = 0x8000, Y = 0x4000, Select = 0x2000, Start = 0x1000, Up = 0x0800, Down = 0x0400,
                          Left = 0x0200, Right = 0x0100, A = 0x0080, X = 0x0040, L = 0x0020, R = 0x0010;
}

class RavikInput : public ReplayInput, public SdlInput {
public:
    static constexpr int kPads = 4;

    void Update() override { ReplayInput::Update(); }
    // The controller's buttons: 0 for an index above 3 or an empty slot.
    virtual uint32_t GetButtons(int pad);
    virtual bool IsConnected(int pad);
    // Computes the pad word: buttons, the keyboard on pad 1, the opposite-direction rule and the
    // log's "V"-"Y" channel; stores it in padWords.
    void ReadPad(int pad);

    uint32_t padWords[kPads] = {};        // also the previous words of the direction rule
    uint8_t padReadThisFrame[kPads] = {};
    uint8_t padConnected[kPads] = {};
};

// Whether pad's controller has the SDL button down.
bool isPadButtonDown(RavikInput& input, int pad, SDL_GameControllerButton button);

class velquorian_controller : public KMRD_controller, public RavikInput {
public:
    uint16_t getPortState(int pad) override;
    uint8_t readAutoPortLow(int pad) override;
    uint8_t readAutoPortHigh(int pad) override;
    uint8_t readSerial4016() override;
    uint8_t readSerial4017() override;
    void write4016(uint8_t value) override;
    void write4017(uint8_t) override {}
    void write4200(uint8_t value) override { last4200 = value; }
    void write4201(uint8_t value) override { last4201 = value; }
    void startAutoPortRead() override;

    // Player count from the image: extraPads = n - 1, the multitap from three players on.
    void SetPlayerCount(uint32_t players);

    uint8_t serialCount4016 = 0;
    uint8_t serialCount4017High = 0;
    uint8_t serialCount4017Low = 0;
    uint8_t last4016 = 0;
    uint8_t last4200 = 0;
    uint8_t last4201 = 0;
    uint32_t extraPads = 0;
    uint8_t multitap = 0;

private:
    // Bit c of the serial stream of pad n (1-based): the buttons for c = 0-11, 0 for 12-15, then the
    // connected flag when the player count reaches the pad.
    uint8_t SerialBit(int pad, uint8_t count);
    int AutoPortPad(int index) const;
};

// The process's controller object, handed to KMRDEmu::Load.
extern velquorian_controller g_velquorianController;
