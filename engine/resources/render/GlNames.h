#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace dwen::gfx {

// Render-layer result codes.
inline constexpr std::uint32_t kResultGraphicsFailure =
    0x80640002; // no compile, no link, format not uploadable
inline constexpr std::uint32_t kResultNoProgram = 0x80640009;
inline constexpr std::uint32_t kResultImageDecodeFailure = 0x8064000a;
inline constexpr std::uint32_t kResultUnsupported =
    0x80000005; // an image type or depth this layer does not read

// The name a GL object field holds when no object exists.
inline constexpr GLuint kNoGlName = static_cast<GLuint>(-1);

} // namespace dwen::gfx
