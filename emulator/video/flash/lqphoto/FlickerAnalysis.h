#pragma once
// The flicker analysis of titles 4175, 4184-4187 and 4278-4280: how many cells of a 32 x 30 grid keep
// flipping between bright and dark, as a slowly moving level, turned into an output range for effect 15.

#include <cstdint>

namespace lqphoto {

struct FlickerCell {
    uint8_t lastExtreme = 0;
    uint8_t rising = 0;
    uint16_t transitionCount = 0;
    uint64_t history = 0;
};

struct FlickerAnalysis {
    static constexpr int kBlocksAcross = 64;
    static constexpr int kBlockRows = 60;
    static constexpr int kTail = 80;
    static constexpr int kSmoothAcross = 66;
    static constexpr int kSmoothRows = 62;
    static constexpr int kCells = 960;

    enum class TargetRule { B, C };

    // Settings (KMRDEmu::Load, by title).
    TargetRule targetMode = TargetRule::B;
    bool quadraticRange = false;
    bool gateByFlags = false;
    float lumaWeights[3] = {0.299f, 0.587f, 0.114f};
    int32_t matchThreshold = 36;
    uint8_t edgeThreshold = 0;
    float riseSpeed = 0.2f;
    float fallSpeed = 0.1f;
    float transitionFraction = 0.2f;
    float targetMin = 0.0f;
    float targetMax = 0.0f;
    int32_t rangeLowMax = 0;
    int32_t rangeHighMin = 0;
    int32_t rangeKnee = 0;

    // State.
    uint8_t blockLuma[2][kBlocksAcross * kBlockRows + kTail] = {};
    uint8_t smoothedBlocks[2][kSmoothAcross * kSmoothRows] = {};
    FlickerCell cells[kCells];
    int32_t countHistogram[32] = {};
    int32_t transitionsThisFrame = 0;
    int32_t spreadLevel = 0;
    uint8_t recentFlags[16] = {};
    int32_t recentFlagIndex = 0;
    int32_t recentFlagCount = 0;
    float targetLevel = 0.0f;
    float flickerLevel = 0.0f;
    uint8_t outputLow = 0;
    uint8_t outputHigh = 255;
    bool gateOpen = false;

    // The analysis settings of a title; false for a title that does not use it.
    bool configureForTitle(uint16_t title);

    void BuildTiles(const uint32_t* working);
    void BlockLuma();
    void Smooth();
    void CountTransitions();
    void ChooseTarget();
    void UpdateLevel();
    // The six steps in order.
    void Run(const uint32_t* working);

private:
    // The analysed picture (8 black lines, then picture lines 0-231 at every other column), by tile.
    uint16_t tiles_[kBlocksAcross * kBlockRows * 16] = {};
};

// The process's record.
FlickerAnalysis& flickerAnalysis();
void resetFlickerAnalysis();

} // namespace lqphoto
