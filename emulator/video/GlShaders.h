#pragma once
// GLSL ES 1.00 sources of the GL path, indexed like SdlDisplay::Shader.

extern const char* const kShaderSources[6];
