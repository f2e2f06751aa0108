#pragma once

#include "base/Result.h"

#include <cstdint>
#include <vector>

namespace dwen::gfx {

// Reads an existing, non-empty file whole (shader binaries, program caches). The result of opening and
// reading is returned; closeResult (when given) receives the result of closing an opened file.
zund::Result readBinaryFile(const char* path, std::vector<std::uint8_t>& bytes,
                            zund::Result* closeResult = nullptr);

// Creates or truncates the file and writes the bytes.
zund::Result writeBinaryFile(const char* path, const std::uint8_t* bytes, std::uint32_t size);

} // namespace dwen::gfx
