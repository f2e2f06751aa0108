#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace dwen::gfx {

struct BlendState {
    GLenum source;
    GLenum destination;
    GLenum equation;
};

// Blend modes as scripts number them.
enum BlendMode : std::uint32_t {
    BLEND_MODULATE = 0,
    BLEND_PREMULTIPLY = 1,
    BLEND_ADDITIVE = 2,
    BLEND_OVERLAY = 3,
    BLEND_SUBTRACT = 4,
    BLEND_NOBLEND = 5,
    BLEND_MULTIPLY = 6,
};
inline constexpr std::uint32_t kBlendModeCount = 7;

// Indexed by BlendMode. Overlay blends as additive.
inline constexpr BlendState kBlendStatePresets[kBlendModeCount] = {
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},
    {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},
    {GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD},
    {GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD},
    {GL_SRC_ALPHA, GL_ONE, GL_FUNC_REVERSE_SUBTRACT},
    {GL_ONE, GL_ZERO, GL_FUNC_ADD},
    {GL_DST_COLOR, GL_ZERO, GL_FUNC_ADD},
};

// Sampling constants as scripts see them (translated into sampler states by the visual components).
enum SamplingConstant : std::uint32_t {
    SAMPLING_WRAP_REPEAT = 0,
    SAMPLING_WRAP_MIRROR_REPEAT = 1,
    SAMPLING_WRAP_CLAMP_TO_BORDER = 2,
    SAMPLING_WRAP_CLAMP_TO_EDGE = 3,
    SAMPLING_MAGFILTER_NEAREST = 0,
    SAMPLING_MAGFILTER_LINEAR = 1,
    SAMPLING_MINFILTER_NEAREST = 0,
    SAMPLING_MINFILTER_LINEAR = 1,
};

} // namespace dwen::gfx
