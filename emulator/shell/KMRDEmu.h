#pragma once
// The emulator object and the controller interface, as the console core uses them. The shell
// defines the operations.

#include <cstdint>

namespace KMRD {
struct System;
}

// The console's controller ports. The I/O registers call these through the emulator object.
class KMRD_controller {
public:
    virtual ~KMRD_controller() = default;
    virtual uint16_t getPortState(int pad) = 0;
    virtual uint8_t readAutoPortLow(int pad) = 0;   // $4218 + 2 x pad
    virtual uint8_t readAutoPortHigh(int pad) = 0;  // $4219 + 2 x pad
    virtual uint8_t readSerial4016() = 0;
    virtual uint8_t readSerial4017() = 0;
    virtual void write4016(uint8_t value) = 0;
    virtual void write4017(uint8_t value) = 0;
    virtual void write4200(uint8_t value) = 0;
    virtual void write4201(uint8_t value) = 0;
    virtual void startAutoPortRead() = 0;
};

class velquorian_controller;

struct KMRDEmu {
    uint16_t titleNumber;           // from the ROM image's header block
    KMRD_controller* controller;
    uint32_t blankFrames;           // black frames still to present; the reset command sets 5

    static inline KMRDEmu* s_instance = nullptr;     // the process's emulator object
    static inline KMRD::System* s_system = nullptr;  // the one console record

    void Load();
    void Reset();
    void SetWriteCallback(void (*callback)(int32_t, int32_t), int32_t argument);
};

namespace RavikInput {
void ReadPad(int pad);
}

// Port 2 of the automatic pad read ($421A, $421B).
uint8_t readPort2Low();
uint8_t readPort2High();

void emulateOneFrame();
void notifySramWriter();
