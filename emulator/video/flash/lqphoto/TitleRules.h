#pragma once
// The per-title rules of the -fp 1 hook (KMRDEmu::ApplyFlashingFilter): which effect a title gets
// this frame and with which settings, then the presentCounter countdown.

#include <cstdint>

namespace lqphoto {

// The FlashingFilter and FlickerAnalysis calls a rule names, with their arguments in order.
struct FilterCall {
    enum class Method { None, RiseFilter, RiseLine, MotionBlur, FlickerAnalysis };
    Method method = Method::None;
    float arguments[4] = {};
};

// The hook for the title; counts presentCounter down afterwards.
void applyFlashingFilter(uint16_t title);

// The last call a rule named (the filters themselves arrive later; until then those titles get the
// plain copy).
FilterCall lastFilterCall();
// The hook-local counters back to zero (tests).
void resetHookLocals();

} // namespace lqphoto
