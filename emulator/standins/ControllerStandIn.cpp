// No pads: the controller ports read 0 until the controller unit exists.
#include "emulator/standins/ControllerStandIn.h"

namespace {

// Every port read returns 0 and every write or auto-read start is ignored, so games see no buttons
// held.
class NoPadsController final : public KMRD_controller {
public:
    uint16_t getPortState(int) override { return 0; }
    uint8_t readAutoPortLow(int) override { return 0; }
    uint8_t readAutoPortHigh(int) override { return 0; }
    uint8_t readSerial4016() override { return 0; }
    uint8_t readSerial4017() override { return 0; }
    void write4016(uint8_t) override {}
    void write4017(uint8_t) override {}
    void write4200(uint8_t) override {}
    void write4201(uint8_t) override {}
    void startAutoPortRead() override {}
};

// One shared instance; noPadsController hands out references to it.
NoPadsController s_noPads;

}  // namespace

KMRD_controller& noPadsController() { return s_noPads; }

// Pad reads and the second port's bytes are likewise empty.
void RavikInput::ReadPad(int) {}
uint8_t readPort2Low() { return 0; }
uint8_t readPort2High() { return 0; }
