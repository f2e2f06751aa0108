// Flash detection: the luminance and red turning-point trackers of every cell, the weighted areas
// per turn slot, the snapshot, the established states and the decision.
#include <algorithm>
#include <cmath>

#include "emulator/video/flash/Tarzic.h"
#include "emulator/video/flash/TarzicMath.h"

namespace zund {

using tarzic::dot;
using tarzic::kA;
using tarzic::kB;
using tarzic::kW;

namespace {

// Drops the oldest turn and opens a new one for the current extreme.
void rotateTurns(int32_t turns[6], int32_t lifetime) {
    for (int k = 0; k < 5; ++k) turns[k] = turns[k + 1];
    turns[5] = lifetime;
}

void ageTurns(int32_t turns[6], int32_t weight, int32_t area[6]) {
    for (int k = 0; k < 6; ++k) turns[k] = std::max(turns[k] - 1, 0);
    for (int k = 0; k < 6; ++k)
        if (turns[k] > 0) area[k] += weight;
}

// An established state lasts at least minActive frames from its start.
void updateState(bool flag, uint8_t& active, int32_t& count, int32_t minActive) {
    if (flag || (active && count < minActive)) {
        active = 1;
        ++count;
    } else {
        active = 0;
        count = 0;
    }
}

} // namespace

template <int C, int R> void Tarzic<C, R>::DetectFlash() {
    for (int k = 0; k < kTurnSlots; ++k) lumArea[k] = redArea[k] = 0;
    int32_t vote = 0;
    for (int i = 0; i < kCells; ++i) {
        const Colour& cur = cellSumSq[i];
        const float lumCur = dot(kW, cur);
        const float lumAverage = std::min(dot(kW, slowAverage[i]), averageCap);

        // Luminance tracker; a tracker without a live extreme starts falling again.
        const float d = lumCur - dot(kW, lumExtreme[i]);
        if (lumTurns[i][5] == 0) {
            lumSign[i] = -1.0f;
            lumTurns[i][5] = turnLifetime;
        }
        if (d * lumSign[i] > 0.0f) {
            lumExtreme[i] = cur;
            lumTurns[i][5] = turnLifetime;
        } else if (d * lumSign[i] < -lumThreshold) {
            rotateTurns(lumTurns[i], turnLifetime);
            lumExtreme[i] = cur;
            lumSign[i] = -lumSign[i];
        }

        // The snapshot vote: is the snapshot further from the slow average than the picture is?
        if (std::fabs(dot(kW, snapshot[i]) - lumAverage) > std::fabs(lumCur - lumAverage))
            vote += cellWeight[i];
        else
            vote -= cellWeight[i];

        ageTurns(lumTurns[i], cellWeight[i], lumArea);

        // Red tracker: an extreme moves on without refreshing its countdown, and never times out.
        const float redCur = std::max(dot(kA, cur), 0.0f);
        const float redEx = std::max(dot(kA, redExtreme[i]), 0.0f);
        const float redD = (redCur - redEx) * redSign[i];
        if (redD > 0.0f) {
            redExtreme[i] = cur;
        } else if (redD < -redThreshold) {
            rotateTurns(redTurns[i], turnLifetime);
            redExtreme[i] = cur;
            redSign[i] = -redSign[i];
        }
        ageTurns(redTurns[i], cellWeight[i], redArea);
    }

    const float limit = float(weightTotal) * areaFraction;
    for (int k = 0; k < kTurnSlots; ++k) {
        lumFlag[k] = float(lumArea[k]) > limit;
        redFlag[k] = float(redArea[k]) > limit;
    }

    // The countdown counts every frame; the snapshot waits while a flash state is established.
    const int32_t countdownBefore = snapshotCountdown;
    snapshotCountdown = countdownBefore - 1;
    if (!anyActive && (vote > 0 || countdownBefore < 0)) {
        for (int i = 0; i < kCells; ++i) snapshot[i] = cellSumSq[i];
        snapshotCountdown = int32_t(std::lround(float(turnLifetime) * snapshotPeriodFactor));
    }

    updateState(redFlag[decisionSlot] != 0, redActive, redCount, minActiveFrames);
    updateState(lumFlag[decisionSlot] != 0, lumActive, lumCount, minActiveFrames);
    anyActive = lumActive || redActive;

    int32_t changedWeight = 0;
    int32_t reddishWeight = 0;
    for (int i = 0; i < kCells; ++i) {
        if (std::fabs(dot(kW, tarzic::difference(snapshot[i], cellSumSq[i]))) > 0.9f * lumThreshold)
            changedWeight += cellWeight[i];
        if (dot(kB, cellSumSq[i]) > redAreaLevel) reddishWeight += cellWeight[i];
    }
    lumChanged = float(changedWeight) > limit || !requireLumChange;
    reddish = float(reddishWeight) > limit || !requireRedArea;

    decision = (anyActive && decision) || (lumActive && lumChanged) || (redActive && reddish);

    const float rate = decision ? 0.0f : 1.0f / (float(turnLifetime) * 1.25f);
    for (int i = 0; i < kCells; ++i)
        for (int c = 0; c < 4; ++c)
            slowAverage[i].v[c] = slowAverage[i].v[c] * (1.0f - rate) + cellSumSq[i].v[c] * rate;
}

template void Tarzic<3, 3>::DetectFlash();
template void Tarzic<5, 5>::DetectFlash();

} // namespace zund
