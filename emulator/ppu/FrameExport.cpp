// The exporter picks the newest complete buffer of the ring and converts it run by run: 256-pixel
// lines in storage order from the pixel start, 512-pixel lines downward from pixel line 239.
// Run fields come from a buffer that a restored state may have damaged, so every run is clamped
// to the frame's lines and to the lines its width actually stored.
#include <algorithm>
#include <atomic>

#include "emulator/cpu/System.h"
#include "emulator/ppu/ArgbConversion.h"
#include "emulator/ppu/FrameExport.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/shell/KMRDEmu.h"

namespace KMRD {

namespace {

const KPPU::FrameBuffer& chooseBuffer(KPPU& k) {
    KPPU::FrameBuffer* current = std::atomic_ref<KPPU::FrameBuffer*>(k.pCurFrame).load(std::memory_order_acquire);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    int index = 0; // a pointer that names no ring buffer exports buffer 0
    for (int i = 0; i < 4; ++i)
        if (current == &k.aFrames[i]) index = i;
    const KPPU::FrameBuffer& frame = k.aFrames[index];
    const bool complete = std::atomic_ref<uint8_t>(k.aFrames[index].bComplete).load(std::memory_order_acquire);
    return complete ? frame : k.aFrames[(index + 3) & 3];
}

// The count a buffer's frame latched; a buffer no frame has begun in holds none (the register's).
int linesOf(const KPPU& k, const KPPU::FrameBuffer& frame) {
    if (frame.nVisibleLines == 224 || frame.nVisibleLines == 239) return frame.nVisibleLines;
    return k.nVisibleLines > 224 ? 239 : 224;
}

// Rows [0, lines) that no run wrote: the frame's backdrop colour at its last run's brightness.
void fillUnwrittenRows(uint32_t* out, const KPPU::FrameBuffer& frame, const bool* written, int lines, int scale) {
    const int width = 256 * scale;
    const uint32_t* filled = nullptr;  // the first such row, converted once
    for (int row = 0; row < lines; ++row) {
        if (written[row]) continue;
        uint32_t* target = out + row * width;
        if (filled != nullptr) {
            std::copy(filled, filled + width, target);
            continue;
        }
        uint16_t backdrop[256];
        std::fill(std::begin(backdrop), std::end(backdrop), frame.nBackdrop);
        const int lastRun = std::clamp<int>(frame.nRunCount - 1, 0, KPPU::kMaxLineRuns - 1);
        ConvertLineToArgb(target, backdrop, 0, 256, 1, frame.aRuns[lastRun].nBrightness & 15, scale == 2);
        filled = target;
    }
}

// Titles 4668/4677 leave a stray row on line 14 in one scene; it is cleared before conversion.
void title4668CleanUp(uint16_t* pixels) {
    uint16_t* line13 = pixels + 13 * 256;
    uint16_t* line14 = pixels + 14 * 256;
    for (int x : {8, 9, 80, 81, 160, 161})
        if (line14[x] != 0x8000) return;
    for (int k = 0; k < 16; ++k)
        if (line13[192 + 4 * k] != 0x8000 || line13[193 + 4 * k] != 0x8000) return;
    std::fill(line14 + 192, line14 + 256, uint16_t(0));
}

// S = 1 for a 512-pixel line: each output pixel is the channel-wise average of a source pair.
void averagePairs(uint32_t* out, const uint16_t* source, int brightness) {
    const auto& row = g_brightnessTable[brightness & 15];
    for (int j = 0; j < 256; ++j) {
        const uint16_t a = source[2 * j], b = source[2 * j + 1];
        const int red = ((a & 31) + (b & 31)) >> 1;
        const int green = (((a >> 5) & 31) + ((b >> 5) & 31)) >> 1;
        const int blue = (((a >> 10) & 31) + ((b >> 10) & 31)) >> 1;
        out[j] = 0xFF000000u | uint32_t(row[blue]) << 16 | uint32_t(row[green]) << 8 | row[red];
    }
}

} // namespace

int exportedLines(KPPU& k) {
    return linesOf(k, chooseBuffer(k));
}

void exportFrame(KPPU& k, uint32_t* out, int scale) {
    scale = scale == 2 ? 2 : 1;
    const KPPU::FrameBuffer& frame = chooseBuffer(k);
    if (k.bInterlace) return;
    const int limit = linesOf(k, frame); // the lines the caller's buffer holds
    bool written[240] = {};
    uint16_t* pixels = frame.pPixels;
    const int runCount = std::min<int>(frame.nRunCount, KPPU::kMaxLineRuns - 1);
    const int lines256 = frame.nLines256, lines512 = std::min<int>(frame.nLines512, 240);
    const int width = 256 * scale;

    if (lines256 != 0 && (nTitleNumber == 4668 || nTitleNumber == 4677)) title4668CleanUp(pixels);
    int read256 = 0, read512 = 0;
    for (int i = 0; i < runCount; ++i) {
        const KPPU::LineRun& run = frame.aRuns[i];
        const int first = std::min<int>(run.nFirstLine, limit);
        int lines = std::min<int>(frame.aRuns[i + 1].nFirstLine, limit) - first;
        if (lines <= 0) continue;
        if ((run.nWidthCode & 1) == 0) {
            lines = std::min(lines, lines256 - read256);
            if (lines <= 0) continue;
            ConvertLineToArgb(out + first * width, pixels + read256 * 256, 256, 256, lines, run.nBrightness,
                              scale == 2);
            read256 += lines;
            std::fill_n(written + first, lines, true);
        } else {
            lines = std::min(lines, lines512 - read512);
            if (lines <= 0) continue;
            const uint16_t* source = pixels + (239 - read512) * 512;
            if (scale == 2) {
                ConvertLineToArgb(out + first * width, source, -512, 512, lines, run.nBrightness, false);
            } else {
                for (int line = 0; line < lines; ++line)
                    averagePairs(out + (first + line) * 256, source - line * 512, run.nBrightness);
            }
            read512 += lines;
            std::fill_n(written + first, lines, true);
        }
    }
    fillUnwrittenRows(out, frame, written, limit, scale);
    // Title 4264: the seven top lines show opaque black (the blank fill's colour).
    if (nTitleNumber == 4264) std::fill(out, out + 7 * width, 0xFF000000u);
}

void fillBlankPicture(KPPU& k, uint32_t* out, int scale) {
    scale = scale == 2 ? 2 : 1;
    const int visible = exportedLines(k);
    const int lines = std::max(0, visible - int(std::min<uint32_t>(nHiddenTopLines, uint32_t(visible))));
    std::fill(out, out + lines * 256 * scale, 0xFF000000u);
}

} // namespace KMRD

void KMRDEmuCore::ExportFrame(KMRD::System& system, uint32_t* out) const {
    KMRD::exportFrame(system.ppu, out, widthFactor);
}
