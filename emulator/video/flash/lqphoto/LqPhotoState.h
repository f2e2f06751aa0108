#pragma once
// The state of the -fp 1 flash compensation: one record per process (one game per process), its
// histories and the colour-class tables of the detector. Touched by the presenting thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lqphoto {

constexpr int32_t kWorkWidth = 512;          // words per row of the working and output pictures
constexpr int32_t kWorkRows = 512;
constexpr int32_t kSamplesAcross = 256;
constexpr int32_t kSampleLines = 240;
constexpr uint32_t kOpaqueBlack = 0x000000FFu;

enum EffectType : uint32_t {
    kCopy = 0,
    kPrepared = 1,
    kDimWithChangeLimit = 2,
    kRangeFollowingRamp = 3,
    kTemporalBlend = 11,
    kDimEveryColumn = 12,
    kDimThroughHistory = 13,
    kDimWithSpeed = 14,
    kFixedRange = 15,
    kDimByCap = 16,
};

struct LqPhotoState {
    uint32_t effectType = 0;
    int32_t skipFrame = 0;
    float rateLimit = 0.0f;
    float speed = 0.0f;
    float factor = 0.0f;
    float rangeLow = 0.0f;
    float rangeHigh = 0.0f;
    uint8_t brightnessCap = 0;
    int32_t columnLayout = 0;
    int32_t rowLayout = 0;
    int32_t blendMode = 0;
    float blendCurrent = 0.0f;
    float blendPrevious = 0.0f;
    // Roles of the three blend buffers, as indices; -1 before the first blend.
    int32_t newestBlend = -1;
    int32_t previousBlend = -1;
    int32_t oldestBlend = -1;
    int32_t countThreshold = 0;
    int8_t diffThreshold = 0;
    int32_t redWeight = 0;
    int32_t holdFrames = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t columnStep = 0;
    uint32_t rowStep = 0;
    uint32_t rowSkip = 0;
    int8_t rampState = 0;
    float holdTime = 0.0f;
    float strength = 0.0f;
    float riseRate = 0.05f;
    float holdRate = 1.0f / 60.0f;
    float fallRate = 1.0f / 60.0f;
    bool clearOutput = false;

    std::vector<uint32_t> sampleHistory = std::vector<uint32_t>(std::size_t(kSamplesAcross) * kSampleLines, 0);
    std::vector<uint32_t> blendBuffers = std::vector<uint32_t>(std::size_t(3) * 256 * 256, 0);
    std::vector<int8_t> flashClassMemory = std::vector<int8_t>(std::size_t(kSamplesAcross) * kSampleLines, 0);
};

// The process's record.
LqPhotoState& state();
// Back to the process-start values (tests).
void resetState();

// Colour classes indexed by R5 << 10 | G5 << 5 | B5, built once.
const int8_t* lumaClassTable();
const int8_t* redFlagTable();

inline uint32_t classIndex(uint32_t word) {
    return ((word >> 27) & 31u) << 10 | ((word >> 19) & 31u) << 5 | ((word >> 11) & 31u);
}

// Effect 11's weights: blendMode 2 and effectType 11.
void setTemporalBlend(float current, float previous);
// Whether the detector counts a flash this frame (reads the working picture's samples).
bool detectFlash(const uint32_t* workingPicture);
void updateFlashRamp(bool flash);

// The clearOutput hook of the state load.
void requestClearOutput();

} // namespace lqphoto
