// Fixed-colour flash smoothing: each line adds the average of the fixed colours that the last six
// frames added to it, each inside its own frame's colour window, so a one-frame flash is spread
// over six frames at a sixth of its strength.
#include "emulator/ppu/FixedColourSmoothing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "emulator/ppu/KPPU.h"

namespace KMRD {

namespace ppu {
FixedColourComponents g_fixedColourComponents;
} // namespace ppu

const int16_t KPPU::s_fixedColourWeights[6] = {42, 42, 42, 42, 42, 42};

namespace {

constexpr uint16_t kSmoothingMarker = 0x8000;
constexpr int kNoSegment = 256;

// One record of the walk: its colour, its weight and its segments still ahead of the walk.
struct Walker {
    uint8_t red, green, blue;
    int16_t weight;
    uint8_t segments[3][2];
    int count;
    int next = 0;
    bool active() const { return next < count; }
    int first() const { return segments[next][0]; }
    int last() const { return segments[next][1]; }
};

// A record as stored, reduced to the segments the walk can use: ascending and disjoint, each
// first <= last. A damaged record (restored state) thus never makes the walk stand still.
Walker readRecord(const uint8_t* record, int16_t weight) {
    Walker w{record[0], record[1], record[2], weight, {}, 0};
    const int stored = std::min<int>(record[3], 3);
    int previousLast = -1;
    for (int s = 0; s < stored; ++s) {
        const int first = record[4 + 2 * s], last = record[5 + 2 * s];
        if (first > last || first <= previousLast) continue;
        w.segments[w.count][0] = uint8_t(first);
        w.segments[w.count][1] = uint8_t(last);
        ++w.count;
        previousLast = last;
    }
    return w;
}

struct Sums {
    uint16_t red = 0, green = 0, blue = 0;
    void add(const Walker& w) {
        red = uint16_t(red + w.red * w.weight);
        green = uint16_t(green + w.green * w.weight);
        blue = uint16_t(blue + w.blue * w.weight);
    }
    uint16_t colour() const {
        return uint16_t((blue >> 8) << 10 | (green >> 8) << 5 | (red >> 8) | kSmoothingMarker);
    }
};

void markEntries(uint16_t* line, int from, int to) {
    for (int i = from; i < to; ++i) line[i] |= kSmoothingMarker;
}

void addRun(uint16_t* line, int from, int to, uint16_t colour) {
    for (int i = from; i < to; ++i) line[i] = KPPU::addColours(line[i], colour);
}

void walkLine(uint16_t* line, Walker* walkers, int factor) {
    int x0 = kNoSegment;
    for (int r = 0; r < 6; ++r)
        if (walkers[r].active()) x0 = std::min(x0, walkers[r].first());
    if (x0 >= kNoSegment) {
        markEntries(line, 0, 256 * factor);
        return;
    }
    markEntries(line, 0, x0 * factor);
    int x = x0;
    Sums sums;
    for (int r = 0; r < 6; ++r)
        if (walkers[r].active() && walkers[r].first() == x0) sums.add(walkers[r]);
    while (x < 256) {
        const uint16_t colour = sums.colour();
        int e = kNoSegment;
        for (int r = 0; r < 6; ++r) {
            const Walker& w = walkers[r];
            if (w.active()) e = std::min(e, x < w.first() ? w.first() : w.last() + 1);
        }
        Sums next;
        for (int r = 0; r < 6; ++r) {
            Walker& w = walkers[r];
            if (!w.active()) continue;
            // A segment that ends with this run hands over to the record's next one, which may
            // start right at the run's end.
            if (w.last() + 1 == e) ++w.next;
            if (!w.active()) continue;
            if (w.first() == e || (w.first() <= x && w.last() >= e)) next.add(w);
        }
        addRun(line, x * factor, e * factor, colour);
        sums = next;
        x = e;
    }
}

} // namespace

void KPPU::smoothFixedColourLine(KPPU& k) {
    const int factor = k.nRenderState == 2 ? 2 : 1;
    uint16_t* line = k.mainScreen.pOut;
    const uint16_t* pixels = k.pCurFrame ? k.pCurFrame->pPixels : nullptr;
    // Compared as addresses: a damaged cursor may point anywhere.
    const auto at = reinterpret_cast<uintptr_t>(line), first = reinterpret_cast<uintptr_t>(pixels);
    const ptrdiff_t entries = pixels && at >= first ? ptrdiff_t((at - first) / sizeof(uint16_t)) : -1;
    const ptrdiff_t index = entries >= 0 ? entries / (256 * factor) : -1;
    if (index >= 0 && index < ppu::kHistoryLines) {
        uint8_t* records = s_fixedColourHistory + ppu::historyRecordOffset(uint32_t(index), 0);
        const uint32_t frame = g_lineHistoryFrame;
        uint8_t* current = records + (frame % ppu::kHistoryFrames) * ppu::kHistoryRecordBytes;
        const ppu::FixedColourComponents& fixed = ppu::g_fixedColourComponents;
        current[0] = fixed.red;
        current[1] = fixed.green;
        current[2] = fixed.blue;
        std::memcpy(current + 3, k.subScreen.aColourWindow + 1, 7);
        Walker walkers[6];
        for (int n = 0; n < 6; ++n) {
            const uint32_t slot = (frame + n) % ppu::kHistoryFrames;
            walkers[n] = readRecord(records + slot * ppu::kHistoryRecordBytes, s_fixedColourWeights[n]);
        }
        walkLine(line, walkers, factor);
    } else if (pixels && entries >= 0 && entries + 256 * factor <= ptrdiff_t(kFrameLines) * 512) {
        // No record for this line (a wide line past the history, a damaged cursor): marked only.
        markEntries(line, 0, 256 * factor);
    }
    k.mainScreen.pOut += k.nLineStep;
    k.subScreen.pOut += 256 * k.nRenderState;
}

} // namespace KMRD
