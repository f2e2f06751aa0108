// The console's reads of $421A and $421B. With this program's controller they take pad 2's word
// directly; any other controller answers through its port-2 operations. A file of its own: the
// console core's test programs link fakes of these two instead.

#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/input/VelquorianController.h"

namespace {

uint16_t port2Word(bool& handled) {
    KMRDEmuCore* emu = KMRDEmuCore::s_instance;
    handled = false;
    if (emu == nullptr || emu->controller == nullptr) return 0;
    auto* own = dynamic_cast<velquorian_controller*>(emu->controller);
    if (own == nullptr) return 0;
    handled = true;
    return own->getPortState(1);
}

} // namespace

uint8_t readPort2Low() {
    bool handled = false;
    const uint16_t word = port2Word(handled);
    if (handled) return uint8_t(word);
    KMRDEmuCore* emu = KMRDEmuCore::s_instance;
    return emu && emu->controller ? emu->controller->readAutoPortLow(1) : 0;
}

uint8_t readPort2High() {
    bool handled = false;
    const uint16_t word = port2Word(handled);
    if (handled) return uint8_t(word >> 8);
    KMRDEmuCore* emu = KMRDEmuCore::s_instance;
    return emu && emu->controller ? emu->controller->readAutoPortHigh(1) : 0;
}
