/*
 * Holds the process's single LqPhotoState and two 32768-entry colour-class tables, and implements
 * the flash detector and strength ramp the effects use. detectFlash compares each sample's luma
 * class with the one it stored for that sample on the previous call and counts large changes;
 * updateFlashRamp then moves strength through rise, hold and fall. Both only touch g_state, and
 * the effects call the detector first, then the ramp.
 */
#include "emulator/video/flash/lqphoto/LqPhotoState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lqphoto {

namespace {

LqPhotoState g_state;

struct ClassTables {
    int8_t luma[32768];
    int8_t red[32768];
    ClassTables() {
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j)
                for (int k = 0; k < 32; ++k) {
                    const float r = float(i) / 31.0f;
                    const float g = float(j) / 31.0f;
                    const float b = float(k) / 31.0f;
                    // Luma class is 127 x the weighted sum of the 5-bit channels scaled to 0..1,
                    // truncated; e.g. pure red (31, 0, 0) gives 37.
                    const float sum = std::fmaf(b, 0.114478f, std::fmaf(g, 0.586611f, r * 0.298912f));
                    const int index = i << 10 | j << 5 | k;
                    luma[index] = int8_t(int32_t(127.0 * double(sum)));
                    // Flags colours whose red is at least 0.29 and at least 60% of r + g + b; pure
                    // red qualifies, any grey (one third) does not.
                    red[index] = (r >= 0.29f && r / (b + (g + r)) >= 0.6f) ? 1 : 0;
                }
    }
};

// Built during static initialisation, before any picture is presented.
const ClassTables g_tables;

} // namespace

LqPhotoState& state() {
    return g_state;
}

void resetState() {
    g_state = LqPhotoState{};
}

const int8_t* lumaClassTable() {
    return g_tables.luma;
}

const int8_t* redFlagTable() {
    return g_tables.red;
}

void setTemporalBlend(float current, float previous) {
    g_state.blendCurrent = current;
    g_state.blendPrevious = previous;
    g_state.blendMode = 2;
    g_state.effectType = kTemporalBlend;
}

bool detectFlash(const uint32_t* workingPicture) {
    LqPhotoState& s = g_state;
    const uint32_t lines = std::min<uint32_t>(s.height / 2, kSampleLines);
    int32_t count = 0;
    for (uint32_t y = 0; y < lines; ++y) {
        const uint32_t* row = workingPicture + size_t(2 * y) * kWorkWidth;
        for (uint32_t x = 0; x < kSamplesAcross; ++x) {
            const uint32_t index = classIndex(row[2 * x]);
            const int8_t c = g_tables.luma[index];
            int8_t& memory = s.flashClassMemory[size_t(y) * kSamplesAcross + x];
            // The class memory is updated for every sample, counted or not, so each call compares
            // only with the call before.
            const int32_t d = std::abs(int32_t(c) - int32_t(memory));
            memory = c;
            // Red samples multiply their change by redWeight; e.g. weight 10 and change 5 give 50,
            // which meets a threshold of 50.
            if ((g_tables.red[index] ? s.redWeight * d : d) >= s.diffThreshold) ++count;
        }
    }
    // The hold of 22 is decremented in the same call, so one detected flash reports true for 21
    // calls, this one included.
    if (count >= s.countThreshold) s.holdFrames = 22;
    if (s.holdFrames > 0) --s.holdFrames;
    return s.holdFrames > 0;
}

void updateFlashRamp(bool flash) {
    LqPhotoState& s = g_state;
    // A flash during hold or fall returns to rising from the current strength rather than from 0.
    if (flash) s.rampState = 1;
    switch (s.rampState) {
    case 1:
        s.strength += s.riseRate;
        if (s.strength >= 1.0f) {
            s.strength = 1.0f;
            s.holdTime = 0.0f;
            s.rampState = 2;
        }
        break;
    case 2:
        s.holdTime += s.holdRate;
        // Hold ends once holdTime accumulates to 1; holdRate 1/60 gives about 60 calls.
        if (s.holdTime >= 1.0f) s.rampState = 3;
        break;
    case 3:
        s.strength -= s.fallRate;
        if (s.strength <= 0.0f) {
            s.strength = 0.0f;
            s.rampState = 0;
        }
        break;
    default:
        // State 0 and any unknown state reset strength and holdTime to 0.
        s.rampState = 0;
        s.strength = 0.0f;
        s.holdTime = 0.0f;
        break;
    }
}

void requestClearOutput() {
    g_state.clearOutput = true;
}

} // namespace lqphoto
