#pragma once
// The effects of the -fp 1 compensation: each reads the working picture A and writes the output
// picture B (512 x 512 words, red in bits 31-24, 255 in bits 7-0).

#include <cstdint>

namespace lqphoto {

// T of factor f: T[i] = truncation of a float accumulator that starts at 0 and gains f per entry.
void buildDimTable(float f, uint8_t table[256]);
// The range table: an accumulator that starts at 255 x low and gains (high - low) per entry.
void buildRangeTable(float low, float high, uint8_t table[256]);
// Effect 16's table: truncation of fma(i, k, 0.5) with k = cap / 255 x 0.9996078 x factor.
void buildCapTable(uint8_t cap, float factor, uint8_t table[256]);

// Runs the effect of state().effectType over the sample lines of the region; 0 is the plain copy.
void runEffect(const uint32_t* workingPicture, uint32_t* outputPicture);

} // namespace lqphoto
