#pragma once
// Copies a picture into a locked texture whose rows may be wider than the picture's.

#include <cstddef>
#include <cstdint>

// rows rows of rowBytes each, from a tightly packed source to a destination with destinationPitch bytes a
// row; the bytes past rowBytes in every destination row stay untouched.
void copyPictureRows(uint8_t* destination, size_t destinationPitch, const uint8_t* source, size_t rowBytes,
                     size_t rows);
