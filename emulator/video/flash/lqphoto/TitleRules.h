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

// The pictures of the present in progress (ApplyLqPhoto sets them around the hook; null outside).
void setPresentedPictures(const uint32_t* working, uint32_t* output);
// Where title 4175's gate reads the high byte of port 1's automatic read (null: the console's).
void setJoy1HighReader(uint8_t (*reader)());

// The last filter call a rule named.
FilterCall lastFilterCall();
// The hook-local counters back to zero (tests).
void resetHookLocals();

} // namespace lqphoto
