#pragma once

#include <GLES2/gl2.h>

#include <vector>

namespace dwen::gfx {

// Filter and wrap modes applied to the bound texture at draw time; one shared record per combination.
struct SamplerState {
    GLenum minFilter = GL_LINEAR;
    GLenum magFilter = GL_LINEAR;
    GLenum wrapS = GL_REPEAT;
    GLenum wrapT = GL_REPEAT;
    GLint reserved = -1;

    // Sets the four parameters on the texture bound to GL_TEXTURE_2D.
    void apply() const;
};

using SamplerStateList = std::vector<SamplerState*>;

// The process-wide list: made at start-up (createSamplerStates), freed by the renderer's shutdown.
extern SamplerStateList* s_samplerStates;

void createSamplerStates();
// Frees every record and the list; nothing happens without a list.
void destroySamplerStates();

// The record of the list equal to the state (by its four modes), made and appended when new; null when
// memory runs out.
SamplerState* internSamplerState(SamplerStateList& list, const SamplerState& state);

} // namespace dwen::gfx
