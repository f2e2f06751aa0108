#include "emulator/apu/AudioUnitSaveTags.h"

#include "emulator/apu/AudioUnit.h"

namespace KMRD {

namespace {

#define KMRD_CPU_FIELD(tag, member) \
    AudioSaveField{tag, offsetof(AudioUnit, cpu) + offsetof(SoundCPU, member), sizeof(SoundCPU::member), 1, \
                   sizeof(SoundCPU::member)}
#define KMRD_TIMER_FIELD(tag, member)                                                                         \
    AudioSaveField{tag, offsetof(AudioUnit, cpu) + offsetof(SoundCPU, timers) + offsetof(SoundTimer, member), \
                   sizeof(SoundTimer::member), 3, sizeof(SoundTimer)}
#define KMRD_UNIT_FIELD(tag, member) \
    AudioSaveField{tag, offsetof(AudioUnit, member), sizeof(AudioUnit::member), 1, sizeof(AudioUnit::member)}

constexpr AudioSaveField kFields[] = {
    KMRD_CPU_FIELD(0xF01, cycles),
    KMRD_CPU_FIELD(0xF02, pc),
    KMRD_CPU_FIELD(0xF03, ya),
    KMRD_CPU_FIELD(0xF04, x),
    KMRD_CPU_FIELD(0xF05, sp),
    KMRD_CPU_FIELD(0xF10, psw),
    KMRD_CPU_FIELD(0xF20, reserved20),
    KMRD_CPU_FIELD(0xF21, timerClock),
    KMRD_CPU_FIELD(0xF22, reserved22),
    KMRD_CPU_FIELD(0xF23, timerLines),
    KMRD_CPU_FIELD(0xF24, timerOffset),
    KMRD_CPU_FIELD(0xF25, nextTimer),
    KMRD_CPU_FIELD(0xF30, reserved30),
    KMRD_CPU_FIELD(0xF31, stopped),
    KMRD_CPU_FIELD(0xF32, reserved32),
    KMRD_CPU_FIELD(0xF40, ram),
    KMRD_CPU_FIELD(0xF41, outPorts),
    KMRD_CPU_FIELD(0xF42, bootRomEnabled),
    KMRD_TIMER_FIELD(0xF50, base),
    KMRD_TIMER_FIELD(0xF51, period),
    KMRD_TIMER_FIELD(0xF52, target),
    KMRD_UNIT_FIELD(0x451, portClearCountdown),
    KMRD_UNIT_FIELD(0x452, titleCountdownB),
    KMRD_UNIT_FIELD(0x453, titleCountdownC),
};

#undef KMRD_CPU_FIELD
#undef KMRD_TIMER_FIELD
#undef KMRD_UNIT_FIELD

}  // namespace

std::span<const AudioSaveField> audioUnitSaveFields() {
    return kFields;
}

}  // namespace KMRD
