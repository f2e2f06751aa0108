/*
 * Drives the three filters of a FlashFilterSet together. Mode, configuration and reset go to all
 * three, while ProcessFrame runs only the filters that selector picks, in place on the same
 * picture. createFlashFilterSet builds the set and its filters and undoes everything on any
 * failure, and destroyFlashFilterSet releases them.
 */
#include "emulator/video/flash/FlashFilterSet.h"

#include <new>

void FlashFilterSet::SetMode(uint32_t mode) {
    firstSmall->SetMode(mode);
    secondSmall->SetMode(mode);
    large->SetMode(mode);
}

bool FlashFilterSet::Configure(int32_t gridWidth, int32_t height, int32_t rowStride, int32_t borderRows) {
    // Stops at the first refusal, and filters configured before it keep the new geometry.
    if (!firstSmall->Configure(gridWidth, height, rowStride, borderRows)) return false;
    if (!secondSmall->Configure(gridWidth, height, rowStride, borderRows)) return false;
    return large->Configure(gridWidth, height, rowStride, borderRows);
}

void FlashFilterSet::Reset() {
    firstSmall->Reset();
    secondSmall->Reset();
    large->Reset();
}

void FlashFilterSet::ProcessFrame(uint8_t* picture) {
    switch (selector) {
    case 0:
        large->ProcessFrame(picture);
        break;
    case 1:
        secondSmall->ProcessFrame(picture);
        break;
    case 2:
        // The second sees the first's output.
        firstSmall->ProcessFrame(picture);
        secondSmall->ProcessFrame(picture);
        break;
    default:
        break;
    }
}

FlashFilterSet* createFlashFilterSet() {
    auto* set = new (std::nothrow) FlashFilterSet;
    if (set == nullptr) return nullptr;
    set->firstSmall = zund::createTarzic33();
    set->secondSmall = zund::createTarzic33();
    set->large = zund::createTarzic55();
    if (set->firstSmall == nullptr || set->secondSmall == nullptr || set->large == nullptr) {
        // Cleanup goes through destroyFlashFilterSet, and destroyTarzic does nothing for members
        // that are still null.
        destroyFlashFilterSet(set);
        return nullptr;
    }
    return set;
}

void destroyFlashFilterSet(FlashFilterSet* set) {
    if (set == nullptr) return;
    zund::destroyTarzic(set->firstSmall);
    zund::destroyTarzic(set->secondSmall);
    zund::destroyTarzic(set->large);
    delete set;
}
