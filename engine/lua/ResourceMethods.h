#pragma once

#include <lua.hpp>

namespace dwen::lua {

// TextureResource getSize, getPixel; SpriteResource getTextureResource, getSize, getPivot;
// SpriteAnimationResource getFrameCount; FontResource getLineHeight, getBaselineOffset, getSpaceSize;
// RenderTargetResource getSize, getPixel.
void registerResourceMethods(lua_State* state);
// SoundResource getLength, getSampleCount, getSampleRate; ImageResource getSize, getPixel, reloadFromFile;
// RawResource getContent.
void registerLateResourceMethods(lua_State* state);

} // namespace dwen::lua

extern "C" {
int lua_TextureResource_getSize(lua_State* state);
int lua_TextureResource_getPixel(lua_State* state);
int lua_RenderTargetResource_getSize(lua_State* state);
int lua_RenderTargetResource_getPixel(lua_State* state);
int lua_ImageResource_getSize(lua_State* state);
int lua_ImageResource_getPixel(lua_State* state);
int lua_ImageResource_reloadFromFile(lua_State* state);
int lua_RawResource_getContent(lua_State* state);
int lua_FontResource_getLineHeight(lua_State* state);
int lua_FontResource_getBaselineOffset(lua_State* state);
int lua_FontResource_getSpaceSize(lua_State* state);
int lua_SoundResource_getLength(lua_State* state);
int lua_SoundResource_getSampleCount(lua_State* state);
int lua_SoundResource_getSampleRate(lua_State* state);
int lua_SpriteAnimationResource_getFrameCount(lua_State* state);
int lua_SpriteResource_getTextureResource(lua_State* state);
int lua_SpriteResource_getSize(lua_State* state);
int lua_SpriteResource_getPivot(lua_State* state);
}
