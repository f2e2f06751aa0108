#pragma once
// The emulator object's core record and the controller interface, as the console core uses them.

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

// The part of the emulator object the console core reads. It builds without the shell: the shell's
// KMRDEmu (Emulator.h) derives from it, and core tests use it on its own.
struct KMRDEmuCore {
    uint16_t titleNumber;           // from the ROM image's header block
    KMRD_controller* controller;
    uint32_t blankFrames;           // black frames still to present; the reset command sets 5
    int32_t widthFactor;            // 1 or 2: the picture is 256 or 512 pixels wide

    // The newest complete frame as rows of 256 x widthFactor pixels, bytes R, G, B, A (emulator/ppu).
    void ExportFrame(KMRD::System& system, uint32_t* out) const;

    static inline KMRDEmuCore* s_instance = nullptr;  // the process's emulator object
    static inline KMRD::System* s_system = nullptr;   // the one console record
};

// Port 2 of the automatic pad read ($421A, $421B).
uint8_t readPort2Low();
uint8_t readPort2High();

void emulateOneFrame();
void notifySramWriter();
