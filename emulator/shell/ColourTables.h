#pragma once
// The two sets of colour conversion tables kept for the state formats: per set, three tables (red
// in byte 1 with 0xFF in byte 0, green in byte 2, blue in byte 3) of 16 brightness rows of 32 words,
// so that OR-ing one word of each gives a pixel.

#include <cstdint>

struct ColourTableSet {
    uint32_t rows[3][16][32];
};

// Built once on first use; the default set rounds, the alternate truncates.
const ColourTableSet& defaultColourTables();
const ColourTableSet& alternateColourTables();

// The 8-bit level of a 5-bit component at a brightness.
uint8_t defaultColourLevel(int component, int brightness);
uint8_t alternateColourLevel(int component, int brightness);

// True for the titles that take the alternate set.
bool usesAlternateColourTables(uint16_t title);
