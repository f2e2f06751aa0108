#pragma once
// The console's power switch as a held key: down while the console is on. Its key-up arrives as an
// SDLK_POWER event, handled by the supervision loops; this interface gives the held state.
#include <atomic>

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

// A switch the tests turn.
class FakePowerSwitch final : public PowerSwitch {
public:
    bool isOn() override { return on.load(); }
    std::atomic<bool> on{true};
};

} // namespace zund::tamsel::platform
