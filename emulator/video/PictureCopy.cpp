/*
 * Copies a packed picture row by row into rows of destinationPitch bytes, and does nothing when
 * that pitch is shorter than one row.
 */
#include "emulator/video/PictureCopy.h"

#include <cstring>

void copyPictureRows(uint8_t* destination, size_t destinationPitch, const uint8_t* source, size_t rowBytes,
                     size_t rows) {
    if (destinationPitch < rowBytes) return;
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(destination + row * destinationPitch, source + row * rowBytes, rowBytes);
}
