/*
 * Keeps a process-wide list of sampler records allocated through the global allocator, one per
 * distinct filter and wrap combination, and applies a record's modes to the bound 2D texture.
 * createSamplerStates must run before anything reads s_samplerStates. destroySamplerStates frees
 * each record and then the list.
 */
#include "engine/resources/render/SamplerState.h"

#include "base/Allocator.h"

#include <new>

namespace dwen::gfx {

SamplerStateList* s_samplerStates = nullptr;

void SamplerState::apply() const {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapT));
}

void createSamplerStates() {
    if (s_samplerStates == nullptr) {
        // Repeat calls keep the existing list; a failed nothrow allocation leaves the pointer
        // null.
        s_samplerStates = new (std::nothrow) SamplerStateList();
    }
}

void destroySamplerStates() {
    if (s_samplerStates == nullptr) {
        return;
    }
    for (SamplerState* record : *s_samplerStates) {
        zund::DestroyAndFree(record, zund::GlobalOrDefaultAllocator());
    }
    delete s_samplerStates;
    s_samplerStates = nullptr;
}

SamplerState* internSamplerState(SamplerStateList& list, const SamplerState& state) {
    for (SamplerState* record : list) {
        if (record->minFilter == state.minFilter && record->magFilter == state.magFilter &&
            record->wrapS == state.wrapS && record->wrapT == state.wrapT) {
            return record;
        }
    }
    void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(SamplerState),
                                            alignof(SamplerState), 0);
    if (block == nullptr) {
        return nullptr;
    }
    auto* record = new (block) SamplerState(state);
    // The reserved field takes no part in the comparison above and is reset to -1 on the stored
    // copy.
    record->reserved = -1;
    try {
        list.push_back(record);
    } catch (const std::bad_alloc&) {
        zund::DestroyAndFree(record, zund::GlobalOrDefaultAllocator());
        return nullptr;
    }
    return record;
}

} // namespace dwen::gfx
