// A slow per-pixel picture model for the renderer tests: tile pixels decoded from the VRAM bit
// planes, the fills of the line-range renderers and the colour operations, one entry at a time.
// Takes the decoded render state (windows, draw lists, palettes, depths, renderer ids) as given.
#pragma once

#include <cstdint>
#include <vector>

#include "emulator/ppu/KPPU.h"

namespace KMRD::test {

// Register writes by register number ($21xx low byte) straight to the decoders, for a picture unit
// without an owner.
void writeRegister(KPPU& k, int reg, uint32_t value);
// Words from `wordAddress` on through the VRAM ports (increment after the high byte).
void writeVramWords(KPPU& k, uint16_t wordAddress, const uint16_t* words, int count);
// Colours from entry `first` on through the CGRAM port.
void writeColours(KPPU& k, int first, const uint16_t* colours, int count);

// The line of one screen's layers drawn over a prepared colour/depth line (factor entries per
// position), as the pixel rule gives it; `line` is the line number the layers see.
void referenceDrawLayers(const KPPU& k, const KPPU::ScreenState& screen, int line, int factor, uint16_t* out,
                         uint8_t* depth);
// One whole frame line as renderers 1 (factor 1) and 2 (factor 2) give it.
std::vector<uint16_t> referenceLine(const KPPU& k, int line, int factor);

// Compositing of one main line against a sub line (or the fixed colour), entry by entry.
void referenceCompose(const KPPU& k, uint16_t* main, const uint16_t* sub, int factor);

// Frame line `line` of the current frame buffer at the given width (1 = 256, 2 = 512 entries).
const uint16_t* frameLine(const KPPU& k, int line, int factor);

// Renders lines [0, lines) of a new frame with the given line-range renderer, in calls ending at
// the listed lines (the last call ends at `lines`).
void renderFrame(KPPU& k, KPPU::RenderLinesFn renderer, int lines, const std::vector<int>& splits = {});

} // namespace KMRD::test
