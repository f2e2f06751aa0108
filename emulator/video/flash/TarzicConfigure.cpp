// Construction, modes, configuration and reset of the flash filter.
#include <cstring>
#include <new>

#include "base/Allocator.h"
#include "emulator/video/flash/Tarzic.h"

namespace zund {

namespace {

// Both the filter object and each previous-picture buffer are requested from the global allocator
// at this alignment.
constexpr uint32_t kAlignment = 16;

// The mode table: the same for both sizes; one column per mode.
struct ModeColumn {
    int32_t firstStage;
    // SetMode copies only variant and kind from this entry; pass1.level keeps the value the
    // constructor gave it.
    PassSettings pass1;
    PassSettings pass2;
    float gainMin;
    uint8_t requireLumChange;
    uint8_t requireRedArea;
    int32_t decisionSlot;
};

// Indexed by SetMode with modes 0 to 3; each row lists the ModeColumn fields in declaration order.
constexpr ModeColumn kModes[4] = {
    {0, {0, 1, 0.0f}, {0, 1, 255.0f}, 0.0f, 1, 1, 0},
    {0, {0, 0, 0.0f}, {2, 3, 1.0f}, 0.1f, 0, 0, 0},
    {2, {0, 0, 0.0f}, {1, 1, 0.0f}, 0.0f, 1, 0, 1},
    {2, {0, 0, 0.0f}, {0, 2, 255.0f}, 0.0f, 1, 0, 0},
};

// Returns null if allocation fails; the object comes back in mode 3, and Configure then supplies
// the picture geometry.
template <int C, int R> Tarzic<C, R>* allocateTarzic() {
    void* block = Allocator::Allocate(GlobalOrDefaultAllocator(), sizeof(Tarzic<C, R>), kAlignment, 0);
    if (block == nullptr) return nullptr;
    return new (block) Tarzic<C, R>();
}

} // namespace

template <int C, int R> Tarzic<C, R>::Tarzic() {
    for (int i = 0; i < kCells; ++i) {
        cellSum[i] = cellSumSq[i] = slowAverage[i] = snapshot[i] = Colour{};
        lumExtreme[i] = redExtreme[i] = cellVector[i] = Colour{};
        lumSign[i] = -1.0f;
        redSign[i] = -1.0f;
        for (int k = 0; k < kTurnSlots; ++k) lumTurns[i][k] = redTurns[i][k] = 0;
        cellGain[i] = 0.0f;
        cellWeight[i] = 0;
    }
    // Pass 1's level is never written or read; pass 2's comes with the mode.
    pass1.level = 0.0f;
    SetMode(3);
}

// Frees only the picture buffer, not the object itself.
template <int C, int R> Tarzic<C, R>::~Tarzic() {
    Allocator::Free(GlobalOrDefaultAllocator(), previousPicture);
}

template <int C, int R> void Tarzic<C, R>::SetMode(uint32_t mode) {
    // Out-of-range modes are ignored, so the previous mode stays in force.
    if (mode > 3) return;
    const ModeColumn& column = kModes[mode];
    firstStage = column.firstStage;
    pass1.variant = column.pass1.variant;
    pass1.kind = column.pass1.kind;
    pass2 = column.pass2;
    gainMin = column.gainMin;
    requireLumChange = column.requireLumChange;
    requireRedArea = column.requireRedArea;
    decisionSlot = column.decisionSlot;
}

template <int C, int R>
bool Tarzic<C, R>::Configure(int32_t newGridWidth, int32_t newHeight, int32_t newRowStride, int32_t newBorderRows) {
    // Example: height 240 with 8 border rows leaves 224 active rows.
    const int32_t newActiveRows = newHeight - 2 * newBorderRows;
    // rowToGrid divides by activeRows - 1, and every span must lie inside a row.
    if (newActiveRows < 2 || newBorderRows < 0 || newGridWidth < 2 * (C - 1) || newRowStride < newGridWidth)
        return false;
    // Computed in 64 bits and rejected above 32 bits because the allocator takes a uint32_t size.
    const uint64_t bytes = uint64_t(newHeight) * uint64_t(newRowStride) * 4u;
    if (bytes > 0xFFFFFFFFu) return false;
    auto* picture = static_cast<uint8_t*>(
        Allocator::Allocate(GlobalOrDefaultAllocator(), uint32_t(bytes), kAlignment, 0));
    // On failure the old buffer and geometry stay as they were.
    if (picture == nullptr) return false;
    // Cleared so that a blend before the first copy reads defined bytes.
    std::memset(picture, 0, size_t(bytes));
    Allocator::Free(GlobalOrDefaultAllocator(), previousPicture);
    previousPicture = picture;

    gridWidth = newGridWidth;
    height = newHeight;
    rowStride = newRowStride;
    borderRows = newBorderRows;
    activeRows = newActiveRows;
    fixRows = activeRows;
    // With 8 border rows and 224 active rows the divisor is 1 - 16/224 = 0.929, raising the
    // fraction by about 8 percent.
    areaFraction = areaFraction / (1.0f - float(2 * borderRows) / float(activeRows));
    // Maps active rows 0..activeRows-1 onto grid rows 0..R-1; with R = 3 and 224 rows, row 223
    // lands on 2.0.
    rowToGrid = float(R - 1) / float(activeRows - 1);

    // The span recurrence: the first and last cells of a row get half the columns of the inner ones.
    constexpr int32_t D = 2 * (C - 1);
    int32_t start = 0;
    int32_t error = 0;
    spanCount = 0;
    while (spanCount < kMaxSpans) {
        // error tracks how far the columns handed out run ahead of (C-1) shares. Example C = 3,
        // gridWidth 8: spans of 2, 4 and 2 columns, the last cut by the clamp below, then start 8
        // ends the loop.
        int32_t n = ((gridWidth - 1) - 2 * error + D - 1) / D;
        if (start + n >= gridWidth) n = gridWidth - start;
        spanStart[spanCount] = start;
        spanLength[spanCount] = n;
        ++spanCount;
        error += (C - 1) * n - (gridWidth - 1);
        start += n;
        if (start >= gridWidth - 1) break;
    }

    Reset();
    weightTotal = 0;
    for (int row = 0; row < R; ++row) {
        for (int column = 0; column < C; ++column) {
            // Corner cells weigh 1, edge cells 2 and inner cells 4; for 3 x 3 the total is 4 + 8 +
            // 4 = 16.
            int32_t weight = (row == 0 || row == R - 1) ? 2 : 4;
            if (column == 0 || column == C - 1) weight /= 2;
            cellWeight[row * C + column] = weight;
            weightTotal += weight;
            cellGain[row * C + column] = 1.0f;
        }
    }
    return true;
}

template <int C, int R> void Tarzic<C, R>::Reset() {
    for (int i = 0; i < kCells; ++i) {
        for (int k = 0; k < kTurnSlots; ++k) lumTurns[i][k] = redTurns[i][k] = 0;
        lumExtreme[i] = redExtreme[i] = Colour{};
        snapshot[i] = Colour{{0.5f, 0.5f, 0.5f, 0.5f}};
    }
    for (int k = 0; k < kTurnSlots; ++k) lumFlag[k] = redFlag[k] = 0;
    lumActive = redActive = 0;
    lumCount = redCount = 0;
    // A negative countdown alone meets DetectFlash's snapshot condition once no state is active.
    snapshotCountdown = -1;
}

Tarzic33* createTarzic33() {
    return allocateTarzic<3, 3>();
}

Tarzic55* createTarzic55() {
    return allocateTarzic<5, 5>();
}

template <int C, int R> void destroyTarzic(Tarzic<C, R>* filter) {
    DestroyAndFree(filter, GlobalOrDefaultAllocator());
}

// Only the 3 x 3 and 5 x 5 sizes are instantiated; these member definitions exist for no other
// size.
#define TARZIC_INSTANTIATE(C, R)                                                  \
    template Tarzic<C, R>::Tarzic();                                              \
    template Tarzic<C, R>::~Tarzic();                                             \
    template void Tarzic<C, R>::SetMode(uint32_t);                                \
    template bool Tarzic<C, R>::Configure(int32_t, int32_t, int32_t, int32_t);    \
    template void Tarzic<C, R>::Reset();                                          \
    template void destroyTarzic<C, R>(Tarzic<C, R>*);
TARZIC_INSTANTIATE(3, 3)
TARZIC_INSTANTIATE(5, 5)
#undef TARZIC_INSTANTIATE

} // namespace zund
