#pragma once
// The three flash filters of -fp 2 and above: two small ones and a large one, and which of them run.

#include <cstdint>

#include "emulator/video/flash/Tarzic.h"

struct FlashFilterSet {
    zund::Tarzic33* firstSmall = nullptr;
    zund::Tarzic33* secondSmall = nullptr;
    zund::Tarzic55* large = nullptr;
    // 0 large alone; 1 secondSmall alone; 2 firstSmall then secondSmall; other values none.
    int32_t selector = 0;

    void SetMode(uint32_t mode);
    // Configures firstSmall, secondSmall and large in turn; false when one of them refuses (the
    // later ones are then left unconfigured).
    bool Configure(int32_t gridWidth, int32_t height, int32_t rowStride, int32_t borderRows);
    void Reset();
    void ProcessFrame(uint8_t* picture);
    // f on firstSmall, secondSmall and large: a parameter a title sets on all three.
    template <typename F> void forEachFilter(F&& f) {
        f(*firstSmall);
        f(*secondSmall);
        f(*large);
    }
};

// The set with its three filters in their construction state; null, with nothing left allocated, when
// any allocation fails.
FlashFilterSet* createFlashFilterSet();
// The filters' destructors and Free in the order firstSmall, secondSmall, large; then the set.
void destroyFlashFilterSet(FlashFilterSet* set);
