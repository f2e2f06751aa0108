#pragma once
// One flash filter: measures every picture on a C x R grid of cells, decides whether the picture is
// flashing and softens what it found in place. zund::Tarzic<3, 3> and zund::Tarzic<5, 5> are the two
// sizes in use; both are instantiated in TarzicConfigure.cpp and TarzicProcessFrame.cpp.

#include <cstdint>

namespace zund {

struct PassSettings {
    int32_t variant = 0;
    int32_t kind = 0;
    float level = 0.0f;  // pass 2 only: also the upper clamp of the cell gains
};

// Four floats applied to (red, green, blue, fourth byte).
struct Colour {
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Which pixel loops ProcessFrame uses: the vectorised ones, or the scalar ones written straight from
// the definition that the vectorised ones must equal byte for byte.
enum class PixelPath { Vector, Reference };

template <int C, int R> class Tarzic {
public:
    static constexpr int kCells = C * R;
    static constexpr int kTurnSlots = 6;
    static constexpr int kMaxSpans = C + 1;

    Tarzic();
    virtual ~Tarzic();
    Tarzic(const Tarzic&) = delete;
    Tarzic& operator=(const Tarzic&) = delete;

    // Writes the mode table's column for modes 0 to 3; any other value changes nothing.
    void SetMode(uint32_t mode);
    // Stores the geometry, rescales areaFraction, allocates previousPicture and resets. False (and
    // nothing changed) for fewer than 2 active rows, a row stride narrower than the grid, or a
    // failed allocation.
    bool Configure(int32_t gridWidth, int32_t height, int32_t rowStride, int32_t borderRows);
    // Clears the detection state that describes recent frames.
    void Reset();
    void ProcessFrame(uint8_t* picture, PixelPath path = PixelPath::Vector);
    void DetectFlash();

    // Parameters.
    int32_t turnLifetime = 66;
    int32_t firstStage = 0;
    PassSettings pass1;
    PassSettings pass2;
    float gainMin = 0.0f;
    uint8_t compensationOn = 1;
    uint8_t requireLumChange = 1;
    uint8_t requireRedArea = 1;
    uint8_t ratioAlways = 1;
    float lumThreshold = 18.0f;
    float redThreshold = 18.0f;
    float areaFraction = 1.0f / 3.0f;
    float redAreaLevel = -15.0f;
    float lumStep = 2.0f;
    float redStep = 2.0f;
    int32_t decisionSlot = 0;
    float averageCap = 32.0f;
    float snapshotPeriodFactor = 2.0f;
    int32_t minActiveFrames = 22;
    int32_t fixRows = 0;

    // Geometry.
    int32_t gridWidth = 0;
    int32_t height = 0;
    int32_t rowStride = 0;
    int32_t activeRows = 0;
    int32_t borderRows = 0;
    float rowToGrid = 0.0f;
    uint8_t* previousPicture = nullptr;
    // The column spans of one row (from the span recurrence), each with its cell column.
    int32_t spanStart[kMaxSpans] = {};
    int32_t spanLength[kMaxSpans] = {};
    int32_t spanCount = 0;

    // Per-cell state, row-major.
    Colour cellSum[kCells];
    Colour cellSumSq[kCells];
    Colour slowAverage[kCells];
    Colour snapshot[kCells];
    Colour lumExtreme[kCells];
    float lumSign[kCells];
    int32_t lumTurns[kCells][kTurnSlots];
    Colour redExtreme[kCells];
    float redSign[kCells];
    int32_t redTurns[kCells][kTurnSlots];
    Colour cellVector[kCells];
    float cellGain[kCells];
    int32_t cellWeight[kCells];

    // Per-filter state.
    int32_t weightTotal = 0;
    int32_t snapshotCountdown = -1;
    int32_t lumArea[kTurnSlots] = {};
    int32_t redArea[kTurnSlots] = {};
    int32_t lumFlag[kTurnSlots] = {};
    int32_t redFlag[kTurnSlots] = {};
    uint8_t decision = 0;
    uint8_t anyActive = 0;
    uint8_t lumActive = 0;
    uint8_t lumChanged = 0;
    uint8_t redActive = 0;
    uint8_t reddish = 0;
    int32_t redCount = 0;
    int32_t lumCount = 0;

    // The steps of ProcessFrame, public for the tests that drive one step at a time.
    void gatherStatistics(const uint8_t* picture, PixelPath path);
    void firstStatistics();
    void runFirstStage(uint8_t* picture, PixelPath path);
    void passTwoValues();
    void selectPass(const PassSettings& settings, bool gate);
    void clampGains();
    void applyBands(uint8_t* picture, int32_t kind, int32_t variant, PixelPath path);
};

using Tarzic33 = Tarzic<3, 3>;
using Tarzic55 = Tarzic<5, 5>;

// Allocated 16-byte aligned through the global allocator; null when it fails. Mode-3 settings.
Tarzic33* createTarzic33();
Tarzic55* createTarzic55();
// Runs the destructor and returns the memory to the global allocator; null does nothing.
template <int C, int R> void destroyTarzic(Tarzic<C, R>* filter);

} // namespace zund
