#pragma once
// The console's power switch as a held key: down while the console is on. Its key-up arrives as an
// SDLK_POWER event, handled by the supervision loops; this interface gives the held state.
#include <atomic>
#include <memory>

namespace zund::tamsel::platform {

class PowerSwitch {
public:
    virtual ~PowerSwitch() = default;
    // False once the switch has been turned off.
    virtual bool isOn() = 0;
};

// SDL's keyboard state: entry 102 (SDL_SCANCODE_POWER) at 0 means off. Without a keyboard table the
// switch counts as on. Main thread only, with SDL's event subsystem started.
class KeyboardPowerSwitch final : public PowerSwitch {
public:
    bool isOn() override;
};

// A switch that stays held: the form for machines without the console's power key, where SDL reports
// entry 102 as up. A real SDLK_POWER key-up still ends the console through the supervision loops.
class HeldPowerSwitch final : public PowerSwitch {
public:
    bool isOn() override { return true; }
};

// A switch the tests turn.
class FakePowerSwitch final : public PowerSwitch {
public:
    bool isOn() override { return on.load(); }
    std::atomic<bool> on{true};
};

// The keyboard switch in console builds; the held switch elsewhere.
std::unique_ptr<PowerSwitch> makeDevicePowerSwitch();

} // namespace zund::tamsel::platform
